#include "engine/core/routine.h"

#include "engine/core/behaviour.h"
#include "engine/core/routine_scheduler.h"

namespace nuvo {
namespace {

// Steps a C++ coroutine: each resume runs it to its next co_await.
class CoroutineSource final : public StepSource {
 public:
  explicit CoroutineSource(Routine::Handle h) : handle_(h) {}
  ~CoroutineSource() override {
    if (handle_) handle_.destroy();
  }
  void AttachTo(RoutineState* state) override { handle_.promise().state = state; }
  bool MoveNext() override {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
  }
  WaitValue Current() const override { return handle_.promise().wait; }

 private:
  Routine::Handle handle_;
};

}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

std::unique_ptr<StepSource> Routine::ToStepSource() && {
  return std::make_unique<CoroutineSource>(std::exchange(handle_, {}));
}

Routine::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
  return {*this, other, other == nullptr || other->Done()};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(Routine&& child) {
  Behaviour* owner = state != nullptr ? state->Owner() : nullptr;
  RoutineHandle handle = owner != nullptr ? owner->StartRoutine(std::move(child)) : nullptr;
  return {*this, handle, handle == nullptr || handle->Done()};
}

}  // namespace nuvo

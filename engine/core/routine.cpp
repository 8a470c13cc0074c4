/*
 * Adapts a C++ coroutine to the scheduler's step protocol and connects awaiting routines with
 * awaited ones. A co_await that suspends stores its wait in the promise; MoveNext resumes the
 * coroutine, and Current then hands that wait to the scheduler. The free functions start, stop and
 * test child routines for the awaiters.
 */
#include "engine/core/routine.h"

#include "engine/core/behaviour.h"
#include "engine/core/routine_scheduler.h"

namespace nuvo::routine_detail {
namespace {

// Steps a C++ coroutine: each resume runs it to its next co_await.
class CoroutineSource final : public StepSource {
 public:
  CoroutineSource(std::coroutine_handle<> h, PromiseBase* promise) : handle_(h), promise_(promise) {}
  ~CoroutineSource() override {
    if (handle_) handle_.destroy();
  }
  void AttachTo(RoutineState* state) override {
    if (promise_ != nullptr) promise_->state = state;
  }
  bool MoveNext() override {
    if (!handle_ || handle_.done()) return false;
    handle_.resume();
    // The promise catches what the coroutine throws, so resume returns normally; a failure nobody
    // awaits is rethrown here to reach the scheduler's log.
    if (auto error = std::exchange(promise_->error, nullptr)) std::rethrow_exception(error);
    return !handle_.done();
  }
  WaitValue Current() const override { return promise_ != nullptr ? promise_->wait : WaitValue{}; }

 private:
  std::coroutine_handle<> handle_;
  PromiseBase* promise_;
};

}  // namespace

std::unique_ptr<StepSource> MakeSource(std::coroutine_handle<> handle, PromiseBase* promise) {
  return std::make_unique<CoroutineSource>(handle, promise);
}

bool Finished(const RoutineHandle& routine) { return routine == nullptr || routine->Done(); }

void StopUnfinished(const RoutineHandle& child) {
  if (!Finished(child)) RoutineScheduler::Get().Stop(child);
}

RoutineHandle StartChild(RoutineState* state, std::unique_ptr<StepSource> source) {
  Behaviour* owner = state != nullptr ? state->Owner() : nullptr;
  // With no owner the child never starts and the handle is null, which Finished counts as
  // finished, so the awaiter does not suspend.
  return owner != nullptr ? owner->StartRoutine(std::move(source)) : nullptr;
}

PromiseBase::WaitAwaiter PromiseBase::await_transform(const RoutineHandle& other) {
  return {*this, other, Finished(other)};
}

PromiseBase::OwnerAwaiter PromiseBase::await_transform(CurrentOwner) {
  return {state != nullptr ? state->Owner() : nullptr};
}

}  // namespace nuvo::routine_detail

#include "luahost/coroutine_runner.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/core/routine.h"
#include "engine/lua/lua_step_object.h"

namespace {

// One YieldAndCallback: the first step turns the value into the scheduler's wait (starting a
// nested routine when the value is one), the second calls the callback and ends.
class YieldThenCall final : public nuvo::StepSource {
 public:
  YieldThenCall(nuvo::LuaValue toYield, nuvo::LuaFunction callback)
      : toYield_(std::move(toYield)), callback_(std::move(callback)) {}

  void AttachTo(nuvo::RoutineState* state) override { state_ = state; }

  bool MoveNext() override {
    if (!waited_) {
      waited_ = true;
      wait_ = nuvo::LuaStepObject::WaitFor(toYield_, state_);
      toYield_ = nuvo::LuaValue();  // the wait holds what it needs
      return true;
    }
    // Let go of the function even when it fails (the scheduler logs the failure).
    nuvo::LuaFunction callback = std::move(callback_);
    wait_ = nuvo::NextFrame{};
    callback.Call();
    return false;
  }

  nuvo::WaitValue Current() const override { return wait_; }

 private:
  nuvo::LuaValue toYield_;
  nuvo::LuaFunction callback_;
  nuvo::RoutineState* state_ = nullptr;
  nuvo::WaitValue wait_ = nuvo::NextFrame{};
  bool waited_ = false;
};

}  // namespace

void Coroutine_Runner::YieldAndCallback(nuvo::LuaValue to_yield, nuvo::LuaFunction callback) {
  if (callback.Empty()) throw std::invalid_argument("Coroutine_Runner.YieldAndCallback needs a callback function");
  StartRoutine(std::make_unique<YieldThenCall>(std::move(to_yield), std::move(callback)), "YieldAndCallback");
}

#pragma once
// A script object that follows the step-routine protocol, stepped by the engine's routine
// scheduler like a host step routine:
//  - a table (or host object) with a method MoveNext() that returns true while the routine goes
//    on, and a field Current holding what to wait for after that step; or
//  - a coroutine: each resume is a step, the yielded value is what to wait for, returning ends it.
// What scripts wait for: nil (the next frame), the time wait, the end-of-frame wait, a host
// asynchronous operation (an HTTP request), a running routine, a host step routine or another
// script step object (both started on the same component and waited for). Other values wait a frame.

#include <memory>

#include "engine/core/routine.h"
#include "engine/lua/lua_value.h"

namespace nuvo {

class LuaStepObject final : public StepSource {
 public:
  // Fails with LuaError when the value does not follow the protocol.
  explicit LuaStepObject(LuaValue object);

  // A table or host object with a MoveNext member, or a coroutine that can still be resumed.
  static bool IsStepObject(const LuaValue& value);

  // What the scheduler should wait on for a value a script hands over. Host step routines and
  // script step objects are started on `owner`'s component (when there is one) and waited for.
  static WaitValue WaitFor(const LuaValue& value, RoutineState* owner);

  // One step; false once finished. A script error throws LuaError (the scheduler logs it).
  bool MoveNext() override;
  WaitValue Current() const override { return wait_; }
  void AttachTo(RoutineState* state) override { state_ = state; }

  // The script value of the last step's wait, as the script gave it.
  const LuaValue& CurrentValue() const { return current_; }

 private:
  bool StepProtocol();
  bool StepCoroutine();

  LuaValue object_;
  bool coroutine_ = false;
  LuaValue current_;
  WaitValue wait_ = NextFrame{};
  RoutineState* state_ = nullptr;
};

}  // namespace nuvo

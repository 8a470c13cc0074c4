/*
 * Drives a script table, host object or coroutine as a step routine. The constructor checks the
 * value and fixes which way it is stepped; MoveNext then runs one step through StepProtocol or
 * StepCoroutine, which leave the script's value in current_, and WaitFor turns that into the wait
 * that Current reports. Nested routines are started on the component behind state_, so AttachTo
 * has to come before a step that hands one over; without a component such a value waits one frame.
 */
#include "engine/lua/lua_step_object.h"

#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/routine_scheduler.h"
#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_traits.h"

namespace nuvo {
namespace {

// [1] object, [2] key -> object[key], with metamethods (run protected).
int GetField(lua_State* L) {
  // A metamethod may raise here, which outside a protected call would end in Lua's panic function;
  // hence this wrapper for lua_pcall.
  lua_gettable(L, 1);
  return 1;
}

// object[key] through metamethods; LuaError when a metamethod fails.
LuaValue ProtectedGet(lua_State* L, const LuaValue& object, const char* key) {
  lua_detail::StackRestore restore(L);
  lua_pushcfunction(L, &lua_detail::MessageHandler);
  const int handler = lua_gettop(L);
  lua_pushcfunction(L, &GetField);
  object.Push(L);
  lua_pushstring(L, key);
  int status = LUA_OK;
  {
    lua_detail::RunScope entry(L);  // a metamethod is script code
    status = lua_pcall(L, 2, 1, handler);
  }
  if (status != LUA_OK) {
    std::string message = lua_detail::ErrorText(L, -1);
    throw LuaError(message, lua_detail::TakeTraceback(L));
  }
  return LuaValue::FromStack(L, -1);
}

// The member is really read, so a script's __index can run during the check, and an error in it
// counts as "no".
bool HasMoveNext(lua_State* L, const LuaValue& object) {
  try {
    LuaValue moveNext = ProtectedGet(L, object, "MoveNext");
    lua_detail::StackRestore restore(L);
    moveNext.Push(L);
    return lua_detail::IsCallable(L, -1);
  } catch (const LuaError&) {
    return false;  // a host object without such a member
  }
}

template <class T>
T* HandleOf(lua_State* L, const LuaValue& value) {
  lua_detail::StackRestore restore(L);
  value.Push(L);
  T* out = nullptr;
  if (LuaTraits<T*>::Is(L, -1)) out = LuaTraits<T*>::To(L, -1);
  return out;
}

}  // namespace

LuaStepObject::LuaStepObject(LuaValue object) : object_(std::move(object)) {
  // The check uses object_ because the parameter has already been moved from.
  if (!IsStepObject(object_)) throw LuaError(std::string("a ") + object_.TypeName() + " value is not a step routine");
  coroutine_ = object_.GetType() == LuaValue::Type::Thread;
}

bool LuaStepObject::IsStepObject(const LuaValue& value) {
  lua_State* L = value.Ref().State();
  if (L == nullptr) return false;
  if (value.GetType() == LuaValue::Type::Thread) {
    lua_detail::StackRestore restore(L);
    value.Push(L);
    lua_State* co = lua_tothread(L, -1);
    const int status = lua_status(co);
    // LUA_OK alone is ambiguous: a coroutine that has not started still has its function on its
    // stack, so its top is at least 1, while one that has returned has a top of 0.
    return status == LUA_YIELD || (status == LUA_OK && lua_gettop(co) > 0);  // suspended, or not started
  }
  if (value.GetType() != LuaValue::Type::Table && value.GetType() != LuaValue::Type::Userdata) return false;
  return HasMoveNext(L, value);
}

bool LuaStepObject::MoveNext() {
  const bool more = coroutine_ ? StepCoroutine() : StepProtocol();
  // Clearing both lets go of the last script value when the routine ends. A step that throws skips
  // this, and both keep what the previous step left.
  if (!more) {
    current_ = LuaValue();
    wait_ = NextFrame{};
    return false;
  }
  wait_ = WaitFor(current_, state_);
  return true;
}

bool LuaStepObject::StepProtocol() {
  lua_State* L = object_.Ref().State();
  if (L == nullptr) throw LuaError("the Lua environment of this step routine was disposed");
  // MoveNext is looked up again on each step, so a script may replace it while the routine runs.
  // The object is passed as the argument, which a method declared with a colon receives as self.
  LuaFunction moveNext = ProtectedGet(L, object_, "MoveNext").AsFunction();
  if (!moveNext.Call<LuaValue>(object_).Truthy()) return false;
  current_ = ProtectedGet(L, object_, "Current");
  return true;
}

bool LuaStepObject::StepCoroutine() {
  lua_State* L = object_.Ref().State();
  if (L == nullptr) throw LuaError("the Lua environment of this step routine was disposed");
  lua_detail::StackRestore restore(L);
  object_.Push(L);
  lua_State* co = lua_tothread(L, -1);
  const int status = lua_status(co);
  if (status != LUA_YIELD && !(status == LUA_OK && lua_gettop(co) > 0)) return false;  // finished or dead
  if (!lua_checkstack(co, 1)) throw LuaError("Lua stack overflow");
  int results = 0;
  int resumed = LUA_OK;
  {
    lua_detail::RunScope entry(L);
    lua_detail::LuaLimits& limits = lua_detail::LuaCore::Of(L).limits;
    limits.CoroutineBegins(co);  // the watchdog hooks the coroutine too when it runs too long
    resumed = lua_resume(co, L, 0, &results);
    // lua_resume returns a script error as a status instead of raising it, so this line is reached
    // after a failed step too.
    limits.CoroutineEnds();
  }
  if (resumed == LUA_OK) {
    // Returned values are dropped, not waited for: after "return 5" the routine simply ends.
    lua_pop(co, results);
    return false;
  }
  if (resumed == LUA_YIELD) {
    // Only the first yielded value counts: for yield(a, b) results is 2 and index -2 is a. All of
    // them must be off the coroutine's stack before the next resume.
    current_ = results > 0 ? LuaValue::FromStack(co, -results) : LuaValue();
    lua_pop(co, results);
    return true;
  }
  // The message and traceback are read before lua_resetthread, which unwinds the stack they come
  // from.
  std::string message = lua_detail::ErrorText(co, -1);
  luaL_traceback(L, co, nullptr, 0);
  std::string traceback = lua_tostring(L, -1);
  lua_resetthread(co);
  throw LuaError(message, traceback, lua_detail::LuaCore::Of(L).limits.TimedOut());
}

WaitValue LuaStepObject::WaitFor(const LuaValue& value, RoutineState* owner) {
  lua_State* L = value.Ref().State();
  if (value.IsNil() || L == nullptr) return NextFrame{};
  if (const Seconds* s = HandleOf<Seconds>(L, value)) return *s;
  if (HandleOf<EndOfFrame>(L, value) != nullptr) return EndOfFrame{};
  if (HandleOf<NextFrame>(L, value) != nullptr) return NextFrame{};
  {
    lua_detail::StackRestore restore(L);
    value.Push(L);
    if (LuaTraits<std::shared_ptr<RoutineState>>::Is(L, -1)) return LuaTraits<std::shared_ptr<RoutineState>>::To(L, -1);
    if (LuaTraits<std::shared_ptr<CustomWait>>::Is(L, -1)) return LuaTraits<std::shared_ptr<CustomWait>>::To(L, -1);
    if (AsyncOperation* op = LuaTraits<AsyncOperation*>::Is(L, -1) ? LuaTraits<AsyncOperation*>::To(L, -1) : nullptr) {
      // Shared with the host when the handle owns it; otherwise the host keeps the operation alive.
      std::shared_ptr<void> owner = lua_detail::SharedOwner(lua_detail::ToHandle(L, -1));
      // The pointer addresses op but shares the count of owner; with an empty owner it is still
      // non-null and owns nothing.
      return std::shared_ptr<AsyncOperation>(owner, op);
    }
  }
  Behaviour* component = owner != nullptr ? owner->Owner() : nullptr;
  if (Routine* routine = HandleOf<Routine>(L, value)) {
    if (component == nullptr) return NextFrame{};
    return component->StartRoutine(std::move(*routine));
  }
  // Tested after the engine's own handle types, since any userdata with a callable MoveNext passes
  // and the test may run script code.
  if (IsStepObject(value)) {
    if (component == nullptr) return NextFrame{};
    return component->StartRoutine(std::make_unique<LuaStepObject>(value));
  }
  return NextFrame{};
}

}  // namespace nuvo

// Script registration of Coroutine_Runner.

#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "luahost/coroutine_runner.h"
#include "luahost/luahost_lua.h"

// Names nuvo::Behaviour as the script-side base, so the engine's own registrations have to run
// before this one.
void RegisterCoroutineRunnerLua() {
  nuvo::LuaClass<Coroutine_Runner> cls("Coroutine_Runner");
  cls.Base<nuvo::Behaviour>();
  cls.Method("YieldAndCallback", &Coroutine_Runner::YieldAndCallback);
}

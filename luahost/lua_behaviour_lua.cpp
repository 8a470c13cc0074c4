// Script registration of LuaBehaviour (GetLuaObj, SetLuaObj and its five scene-data fields) and
// of its three injection records.

#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "luahost/injection.h"
#include "luahost/injection_float.h"
#include "luahost/injection_string.h"
#include "luahost/lua_behaviour.h"
#include "luahost/luahost_lua.h"

// Binds the three record types first and then the component whose list fields hold them. The
// component reads luaScriptPath and the lists during Awake alone, so a script that changes them
// later changes nothing in the running instance environment.
void RegisterLuaBehaviourLua() {
  nuvo::LuaClass<Injection>("Injection").Field("name", &Injection::name).Field("value", &Injection::value);
  nuvo::LuaClass<InjectionString>("InjectionString")
      .Field("name", &InjectionString::name)
      .Field("value", &InjectionString::value);
  nuvo::LuaClass<InjectionFloat>("InjectionFloat")
      .Field("name", &InjectionFloat::name)
      .Field("value", &InjectionFloat::value);

  // The life-cycle callbacks and ScriptEnv stay unbound: scripts get the component's data and its
  // luaObj slot, not its control flow.
  nuvo::LuaClass<LuaBehaviour> cls("LuaBehaviour");
  cls.Base<nuvo::Behaviour>();
  cls.Method("GetLuaObj", &LuaBehaviour::GetLuaObj)
      .Method("SetLuaObj", &LuaBehaviour::SetLuaObj)
      .Field("luaScriptPath", &LuaBehaviour::luaScriptPath)
      .Field("luaScript", &LuaBehaviour::luaScript)
      .Field("injections", &LuaBehaviour::injections)
      .Field("InjectStrings", &LuaBehaviour::InjectStrings)
      .Field("InjectFloats", &LuaBehaviour::InjectFloats);
}

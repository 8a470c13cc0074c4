/*
 * Describes the Lua host as a module whose two callbacks register its document component types and
 * its script classes when they are run.
 */
#include "luahost/register_luahost.h"

#include "luahost/luahost_component_types.h"
#include "luahost/luahost_lua.h"

nuvo::Module LuaHostModule() {
  nuvo::Module module{"luahost", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [] {
    RegisterLuaHostComponentTypes();
  };
  module.scriptTypes = [] {
    Zel_Framework::RegisterLumoManagerLua();
    RegisterLuaBehaviourLua();
    RegisterCoroutineRunnerLua();
  };
  return module;
}

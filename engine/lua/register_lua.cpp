/*
 * Builds a Core-level module whose script type hook registers the engine's own Lua types.
 */
#include "engine/lua/register_lua.h"

#include "engine/lua/engine_types_lua.h"

namespace nuvo {

Module LuaModule() {
  Module module{"lua", ModuleLevel::Core, {}, {}};
  module.scriptTypes = [] {
    RegisterEngineTypesForLua();
  };
  return module;
}

}  // namespace nuvo

/*
 * Describes the io module, whose callback registers the script storage for Lua.
 */
#include "engine/io/register_io.h"

#include "engine/io/script_storage_lua.h"

namespace nuvo {

Module IoModule() {
  Module module{"io", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterScriptStorageLua();
  };
  return module;
}

}  // namespace nuvo

/*
 * Describes the scene-level net module, whose scriptTypes hook registers the HTTP request for Lua.
 */
#include "engine/net/register_net.h"

#include "engine/net/net_lua.h"

namespace nuvo {

Module NetModule() {
  Module module{"net", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterHttpRequestLua();
  };
  return module;
}

}  // namespace nuvo

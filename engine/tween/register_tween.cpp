/*
 * Describes the tween module; its script types are registered when the scriptTypes callback runs.
 */
#include "engine/tween/register_tween.h"

#include "engine/tween/tween_lua.h"

namespace nuvo {

Module TweenModule() {
  Module module{"tween", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterTweensLua();
  };
  return module;
}

}  // namespace nuvo

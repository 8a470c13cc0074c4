/*
 * Builds the scene-level animation module, whose scriptTypes callback registers the animation
 * types with Lua.
 */
#include "engine/animation/register_animation.h"

#include "engine/animation/animation_lua.h"

namespace nuvo {

Module AnimationModule() {
  Module module{"animation", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterAnimationLua();
  };
  return module;
}

}  // namespace nuvo

/*
 * Builds the render module's description; the three script registrations run only when its
 * scriptTypes callback is called.
 */
#include "engine/render/register_render.h"

#include "engine/render/render_lua.h"

namespace nuvo {

Module RenderModule() {
  Module module{"render", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterScreenLua();
    RegisterCameraLua();
    RegisterWorldRenderersLua();
  };
  return module;
}

}  // namespace nuvo

// Script registration of Camera: what the capture operations and scripts choosing a camera need.

#include "engine/lua/engine_types_lua.h"
#include "engine/lua/lua_class.h"
#include "engine/render/camera.h"
#include "engine/render/render_lua.h"
#include "engine/render/render_texture.h"

namespace nuvo {

void RegisterCameraLua() {
  if (lua_detail::ClassSlot<Camera>() != nullptr) return;  // registered elsewhere first
  LuaClass<Camera> cls("Camera");
  cls.Base<Behaviour>();
  cls.Method("Depth", &Camera::Depth)
      .Method("SetDepth", &Camera::SetDepth)
      .Property("orthographicSize", &Camera::OrthographicSize, &Camera::SetOrthographicSize)
      .Method("Render", &Camera::Render)
      .StaticMethod("Main", &Camera::Main)
      .StaticMethod("AllCameras", &Camera::AllCameras);
}

}  // namespace nuvo

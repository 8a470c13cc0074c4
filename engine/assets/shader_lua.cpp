// Script registration of Shader: its name, and Shader.Find(name) for the live shader of that name.

#include "engine/assets/assets_lua.h"
#include "engine/assets/shader.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterShaderLua() {
  if (lua_detail::ClassSlot<Shader>() != nullptr) return;  // registered elsewhere first
  LuaClass<Shader> cls("Shader");
  cls.Base<Object>();
  cls.NoConstruction().StaticMethod("Find", [](const std::string& name) { return Shader::Find(name); });
}

}  // namespace nuvo

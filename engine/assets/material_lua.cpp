// Script registration of Material: its shader's name and its colour and float properties.

#include "engine/assets/assets_lua.h"
#include "engine/assets/material.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterMaterialLua() {
  static const bool registered = [] {
    if (lua_detail::ClassSlot<Material>() != nullptr) return true;  // registered elsewhere first
    LuaClass<Material> cls("Material");
    cls.Base<Object>();
    cls.NoConstruction()
        .Method("ShaderName", &Material::ShaderName)
        .Method("SetColor", &Material::SetColor)
        .Method("GetColor", &Material::GetColor)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetFloat", &Material::GetFloat)
        .Method("HasProperty", &Material::HasProperty);
    return true;
  }();
  (void)registered;
}

}  // namespace nuvo

// Script registration of Material: its shader's name and its colour and float properties.

#include "engine/assets/assets_lua.h"
#include "engine/assets/material.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterMaterialLua() {
  if (lua_detail::ClassSlot<Material>() != nullptr) return;  // registered elsewhere first
  LuaClass<Material> cls("Material");
  cls.Base<Object>();
  cls.NoConstruction()
      .Method("ShaderName", &Material::ShaderName)
      .Method("SetColor", &Material::SetColor)
      .Method("GetColor", &Material::GetColor)
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetFloat", &Material::GetFloat)
      .Method("HasProperty", &Material::HasProperty);
}

}  // namespace nuvo

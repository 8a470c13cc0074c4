// Script registration of Resources: the built-in resources by resource path, optionally of one
// asset type named as the scene documents and bundles name it ("Texture2D", "Sprite", "TextAsset").

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/assets_lua.h"
#include "engine/assets/asset_type.h"
#include "engine/assets/resources.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_error.h"

namespace nuvo {
namespace {

AssetType TypeNamed(const std::string& name) {
  for (AssetType t : {AssetType::TextAsset, AssetType::Texture2D, AssetType::Sprite, AssetType::Prefab, AssetType::Material,
                      AssetType::Shader, AssetType::AudioClip})
    if (name == AssetTypeName(t)) return t;
  throw LuaError("no asset type called '" + name + "'");
}

}  // namespace

void RegisterResourcesLua() {
  LuaClass<Resources>("Resources")
      .NoConstruction()
      .StaticMethod("Load",
                    [](const std::string& path, std::optional<std::string> typeName) {
                      return typeName ? Resources::Load(path, TypeNamed(*typeName)) : Resources::Load(path);
                    })
      .StaticMethod("LoadAll", [](const std::string& path, std::optional<std::string> typeName) {
        return typeName ? Resources::LoadAll(path, TypeNamed(*typeName)) : Resources::LoadAll(path);
      });
}

}  // namespace nuvo

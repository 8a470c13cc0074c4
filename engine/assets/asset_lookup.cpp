/*
 * Resolves an asset name from a document to a live object of the wanted type. Find and FromField
 * both rest on Search, which tries the live shaders, then the installed lookup, then the built-in
 * resources, and stops at the first match.
 */
#include "engine/assets/asset_lookup.h"

#include "engine/assets/material.h"
#include "engine/assets/prefab.h"
#include "engine/assets/resources.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/log.h"

namespace nuvo {
namespace {

// A function-local static is created on first use, so the lookup can be set or read at any point
// of start-up.
AssetLookup::Lookup& Current() {
  static AssetLookup::Lookup lookup;
  return lookup;
}

// A null object matches no type. Types without a case here never match through the installed
// lookup and go on to the built-in resources.
bool IsOfType(const Object* object, AssetType type) {
  switch (type) {
    case AssetType::Material:
      return dynamic_cast<const Material*>(object) != nullptr;
    case AssetType::Shader:
      return dynamic_cast<const Shader*>(object) != nullptr;
    case AssetType::Sprite:
      return dynamic_cast<const Sprite*>(object) != nullptr;
    case AssetType::Texture2D:
      return dynamic_cast<const Texture2D*>(object) != nullptr;
    case AssetType::Prefab:
      return dynamic_cast<const Prefab*>(object) != nullptr;
    case AssetType::TextAsset:
      return dynamic_cast<const TextAsset*>(object) != nullptr;
    default:
      return false;
  }
}

Object* Search(const std::string& name, AssetType type) {
  if (type == AssetType::Shader)
    if (Shader* live = Shader::Find(name)) return live;
  // An empty std::function tests false, which skips the call; calling it would throw.
  if (const AssetLookup::Lookup& lookup = Current())
    for (Object* object : lookup(name))
      if (IsOfType(object, type)) return object;
  return Resources::Load(name, type);
}

}  // namespace

void AssetLookup::Set(Lookup lookup) { Current() = std::move(lookup); }

Object* AssetLookup::Find(const std::string& name, AssetType type) {
  Object* found = Search(name, type);
  // The shader search is made for its effect and its result is dropped: a material is returned
  // even if its shader is not found. For shader name "fx/glow" the name searched is
  // "fx/glow.shader".
  if (auto* material = dynamic_cast<Material*>(found);
      material != nullptr && !material->ShaderName().empty() && Shader::Find(material->ShaderName()) == nullptr)
    Search(material->ShaderName() + ".shader", AssetType::Shader);
  return found;
}

Object* AssetLookup::FromField(const nlohmann::json& fields, const char* key, AssetType type) {
  const auto it = fields.find(key);
  if (it == fields.end()) return nullptr;
  if (!it->is_string()) {
    Log::Warning("UI document: " + std::string(key) + " is not a name");
    return nullptr;
  }
  const std::string name = it->get<std::string>();
  Object* found = Find(name, type);
  if (found == nullptr) Log::Warning("UI document: no " + std::string(key) + " \"" + name + "\" in the bundles or the built-in resources");
  return found;
}

}  // namespace nuvo

#pragma once
// Finds the assets that scene and prefab documents name in their fields (a material, a sprite, a
// texture, a shader): first through the game's lookup when one is set (the framework points it at
// its resource manager, so documents from bundles reach the bundles' assets by package path), then
// in the built-in resources. A shader is first looked for among the live shaders by its name.
// A material found whose shader is not live yet brings it along: its shader's name with ".shader"
// is looked up the same way (the sample game names its shaders by their package path).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class AssetLookup {
 public:
  // Every asset at a name (the asset and its sub-assets, such as a picture's sprites).
  using Lookup = std::function<std::vector<Object*>(const std::string& name)>;
  // Replaces the lookup; an empty one leaves only the built-in resources.
  static void Set(Lookup lookup);

  // The asset of that type at the name, or null.
  static Object* Find(const std::string& name, AssetType type);
  template <class T>
  static T* Find(const std::string& name) {
    return static_cast<T*>(Find(name, T::kAssetType));
  }

  // The asset that a document's field names (`key`: a text); null when the field is absent, and
  // null with one warning line when the field names nothing that can be found.
  static Object* FromField(const nlohmann::json& fields, const char* key, AssetType type);
  template <class T>
  static T* FromField(const nlohmann::json& fields, const char* key) {
    return static_cast<T*>(FromField(fields, key, T::kAssetType));
  }
};

}  // namespace nuvo

#pragma once
// The built-in resources: asset files in a folder shipped beside the executable (the root, set by
// the runner), loaded by resource path. A file's resource path is its path under the root without
// its last extension: "GameScripts/Lumo/HotfixMain.lua.txt" is "GameScripts/Lumo/HotfixMain.lua",
// "UI/Icon.png" is "UI/Icon". Lookups prefer the exact spelling and fall back to ignoring ASCII
// letter case. Loaded assets are kept (the same object on every load) until UnloadAll or SetRoot.
//
// File kinds: ".png" gives a Texture2D with one Sprite of the whole image as its sub-asset;
// ".shader" a Shader (first line its name, the rest its GLSL ES source, see Shader::ParseFile);
// ".prefab" and ".prefab.json" a Prefab (JSON document; as with every file, only the last
// extension leaves the resource path, so "UI/Panel.prefab.json" is "UI/Panel.prefab"); ".mat" a Material (the bundle payload format, JSON); every
// other file a TextAsset with its bytes. Main thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class Resources {
 public:
  // Also unloads everything loaded from the previous root. Until a root is set nothing is found.
  static void SetRoot(std::filesystem::path root);
  static std::filesystem::path Root();

  // The main asset of the first file (by name) at the resource path; null when none exists, when
  // the path is not a plain relative path, or when the file cannot be decoded (one error line).
  static Object* Load(std::string_view path);
  // The first asset of that type at the path (Load<Sprite>("UI/Icon") gives the sprite of Icon.png).
  static Object* Load(std::string_view path, AssetType type);
  template <class T>
  static T* Load(std::string_view path) {
    if constexpr (std::is_same_v<T, Object>) {
      return Load(path);
    } else {
      return static_cast<T*>(Load(path, T::kAssetType));
    }
  }

  // Every asset (sub-assets included) of every file under the folder at `path` (all of its
  // subfolders; "" is the whole root) and of the files whose resource path is `path`.
  static std::vector<Object*> LoadAll(std::string_view path);
  static std::vector<Object*> LoadAll(std::string_view path, AssetType type);
  template <class T>
  static std::vector<T*> LoadAll(std::string_view path) {
    std::vector<T*> out;
    for (Object* o : LoadAll(path, T::kAssetType)) out.push_back(static_cast<T*>(o));
    return out;
  }

  // Destroys every loaded built-in asset; Refs to them read empty.
  static void UnloadAll();

  // The resource path of a file path relative to the root.
  static std::string ResourcePathOf(std::string_view relativeFile);
};

}  // namespace nuvo

#pragma once
// The one cache of loaded asset bundles and the assets map that finds an asset's bundle by its
// package path; every asset the game loads goes through it.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Zel_Framework {

class ResourceManager : public nuvo::Behaviour {
 public:
  // The manager on the scene object "_ResourceManager", created (and kept across scene loads)
  // on first use.
  static ResourceManager* Instance();

  // Unloads every cached bundle with the assets loaded from it.
  ~ResourceManager() override;
  // Becomes the engine's asset lookup for scene and prefab documents (AssetLookup): the assets
  // their fields name are found by package path through LoadAssetWithSubAssets.
  void Awake() override;

  // Enters a loaded bundle under its own name; the cache owns it from then on. Throws
  // std::runtime_error for a null or already unloaded bundle and for a name that is already
  // cached (the earlier bundle stays; delete it first to replace it).
  void AddAssetBundle(std::unique_ptr<nuvo::AssetBundle> ab);
  // The same for a bundle that scripts hold (a bundle download hands scripts a shared handle).
  // The cache takes part in its ownership; when the cache removes it, it is unloaded for every
  // holder, so a handle still held by a script reads as an unloaded bundle.
  void AddAssetBundle(std::shared_ptr<nuvo::AssetBundle> ab);
  // The cached bundle of that name, or null. It stays owned by the cache.
  nuvo::AssetBundle* GetAssetBundle(const std::string& name);
  // Unloads the bundle of that name with every asset loaded from it and forgets it; nothing
  // when no such bundle is cached.
  void DeleteAssetBundle(const std::string& name);
  // Unloads and forgets every cached bundle. The assets map is kept.
  void ClearAllAssetBundle();

  // Reads the assets map "AssetsMap.bytes" from the cached bundle assetsmap_bytes.assetbundle,
  // adding to (or replacing entries of) the map; logs one error line when it cannot.
  void InitAssetsMap();

  // The asset at the package path ("UI/Icon.png"): with patching on, from the bundle the
  // assets map names; with it off, from the built-in resources (extension dropped). Null
  // when there is none.
  nuvo::Object* LoadAsset(const std::string& assetName);
  // The asset and its sub-assets (the pieces of a sliced image), found the same way; empty
  // when there is none.
  std::vector<nuvo::Object*> LoadAssetWithSubAssets(const std::string& assetName);

  // The assets map: package path -> bundle name.
  const std::unordered_map<std::string, std::string>& AssetsMapDic() const { return assetsMapDic; }
  // How many bundles are cached.
  std::size_t AssetBundleCount() const { return loadAssetBundles.size(); }

 private:
  // The cached bundle that the assets map names for the asset; null when there is none.
  nuvo::AssetBundle* BundleOfAsset(const std::string& assetName);
  void ParseAssetsMap(const std::string& text);

  static inline nuvo::Ref<ResourceManager> _instance;

  std::unordered_map<std::string, std::shared_ptr<nuvo::AssetBundle>> loadAssetBundles;
  std::unordered_map<std::string, std::string> assetsMapDic;
};

}  // namespace Zel_Framework

/*
 * Finds assets by package path in one of two ways, chosen on every load by
 * GameConfig::EnablePatch: through the built-in resources or through the bundle cache. On the
 * bundle side a path goes through assetsMapDic to a bundle name, through loadAssetBundles to the
 * bundle, and is then asked for under its in-bundle path. That needs an order: the bundle holding
 * the map is added first, InitAssetsMap reads it, and an asset's own bundle must be cached before
 * the asset is loaded. The two tables change independently, so the map may name bundles that are
 * not cached.
 */
#include "framework/resource_manager.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/assets/asset_lookup.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "framework/asset_bundle_utility.h"
#include "framework/content_format/assets_map.h"
#include "framework/content_format/bundle_naming.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"

namespace Zel_Framework {

namespace {

using holdfasts::content_format::AssetsMap;
using holdfasts::content_format::BundleNaming;


// "Assets/Resources/{assetName}": where an asset lies inside its bundle.
std::string BundleAssetPath(const std::string& assetName) { return BundleNaming::AssetsPath(assetName); }

// The built-in resource path of a package path: everything from the last "." on is dropped.
std::string BuiltInResourcePath(const std::string& assetName) {
  // "UI/Icon.png" gives "UI/Icon"; a path without a dot passes unchanged.
  const std::size_t dot = assetName.rfind('.');
  return dot == std::string::npos ? assetName : assetName.substr(0, dot);
}

}  // namespace

ResourceManager* ResourceManager::Instance() {
  return GameUtility::GetInstance(_instance, "_ResourceManager", true);
}

ResourceManager::~ResourceManager() {
  // Scripts may still hold shared handles to some bundles; the cache's end unloads them all
  // the same, as removing them one by one would (and lets each go while it is at hand).
  for (auto& [name, bundle] : loadAssetBundles) {
    bundle->Unload(true);
    bundle.reset();
  }
}

void ResourceManager::Awake() {
  // A weak handle: once this manager is gone, documents find the built-in resources only.
  nuvo::AssetLookup::Set([self = nuvo::Ref<ResourceManager>(this)](const std::string& name) {
    // The lookup can outlive the manager, so the handle is resolved on each call; a dead one gives
    // an empty list.
    ResourceManager* manager = self.Get();
    return manager != nullptr ? manager->LoadAssetWithSubAssets(name) : std::vector<nuvo::Object*>{};
  });
}

void ResourceManager::AddAssetBundle(std::unique_ptr<nuvo::AssetBundle> ab) {
  AddAssetBundle(std::shared_ptr<nuvo::AssetBundle>(std::move(ab)));
}

void ResourceManager::AddAssetBundle(std::shared_ptr<nuvo::AssetBundle> ab) {
  if (ab == nullptr) throw std::runtime_error("cannot add an asset bundle: none was given (it may have failed to load)");
  if (ab->IsUnloaded())
    throw std::runtime_error("cannot add the asset bundle \"" + ab->Name() + "\": it was already unloaded");
  // The slot is made empty first and filled only when the name was new, so a duplicate throws with
  // the earlier bundle untouched.
  const auto [at, added] = loadAssetBundles.try_emplace(ab->Name());
  if (!added)
    throw std::runtime_error("cannot add the asset bundle \"" + ab->Name() +
                             "\": a bundle of that name is already loaded (delete it with DeleteAssetBundle first)");
  at->second = std::move(ab);
}

nuvo::AssetBundle* ResourceManager::GetAssetBundle(const std::string& name) {
  auto it = loadAssetBundles.find(name);
  return it == loadAssetBundles.end() ? nullptr : it->second.get();
}

void ResourceManager::DeleteAssetBundle(const std::string& name) {
  auto it = loadAssetBundles.find(name);
  if (it == loadAssetBundles.end()) return;
  // The handle leaves the map before the unload: GetAssetBundle no longer finds the bundle while
  // Unload runs, and the local share keeps it alive until the call returns.
  std::shared_ptr<nuvo::AssetBundle> bundle = std::move(it->second);
  loadAssetBundles.erase(it);
  bundle->Unload(true);
}

void ResourceManager::ClearAllAssetBundle() {
  // The whole map is taken out first, so the cache is already empty while the bundles unload. A
  // moved-from map has no guaranteed contents, hence the explicit clear.
  auto bundles = std::move(loadAssetBundles);
  loadAssetBundles.clear();
  for (auto& [name, bundle] : bundles) bundle->Unload(true);
}

void ResourceManager::InitAssetsMap() {
  const std::string mapAssetsPath = AssetBundleUtility::PackagePathToAssetsPath(GameConfig::AssetsPathMapFileName);
  const std::optional<std::string> bundleName = AssetBundleUtility::AssetBundlePathToAssetBundleName(mapAssetsPath);
  // A path that gives no bundle name and a bundle not yet cached end alike, in the error below,
  // with the map left as it was.
  nuvo::AssetBundle* bundle = bundleName ? GetAssetBundle(*bundleName) : nullptr;
  if (bundle == nullptr) {
    nuvo::Log::Error("get assetsMap assetBundle error!");
    return;
  }
  const nuvo::TextAsset* asset = bundle->LoadAsset<nuvo::TextAsset>(mapAssetsPath);
  const std::string text = asset != nullptr ? asset->Text() : std::string();
  if (text.empty()) {
    nuvo::Log::Error("assetsMap empty!");
    return;
  }
  ParseAssetsMap(text);
  nuvo::Log::Info("init assetsMap over!");
}

void ResourceManager::ParseAssetsMap(const std::string& text) {
  holdfasts::content_format::AssetsMapReading reading = AssetsMap::Read(text);
  // Problems are logged without stopping: the entries that were read still enter the map.
  for (const auto& problem : reading.problems) nuvo::Log::Error("assetmap item length < 2 : " + problem.text);
  // Package path -> bundle name; a path listed again takes the later bundle.
  for (auto& entry : reading.entries)
    assetsMapDic.insert_or_assign(std::move(entry.packagePath), std::move(entry.bundle));
}

nuvo::AssetBundle* ResourceManager::BundleOfAsset(const std::string& assetName) {
  auto entry = assetsMapDic.find(assetName);
  // Null covers both a path missing from the map and a mapped bundle that is not cached.
  if (entry == assetsMapDic.end()) return nullptr;
  return GetAssetBundle(entry->second);
}

nuvo::Object* ResourceManager::LoadAsset(const std::string& assetName) {
  if (!GameConfig::EnablePatch) return nuvo::Resources::Load(BuiltInResourcePath(assetName));
  nuvo::AssetBundle* bundle = BundleOfAsset(assetName);
  return bundle != nullptr ? bundle->LoadAsset(BundleAssetPath(assetName)) : nullptr;
}

std::vector<nuvo::Object*> ResourceManager::LoadAssetWithSubAssets(const std::string& assetName) {
  if (!GameConfig::EnablePatch) return nuvo::Resources::LoadAll(BuiltInResourcePath(assetName));
  nuvo::AssetBundle* bundle = BundleOfAsset(assetName);
  return bundle != nullptr ? bundle->LoadAssetWithSubAssets(BundleAssetPath(assetName)) : std::vector<nuvo::Object*>{};
}

}  // namespace Zel_Framework

/*
 * Wraps a bundle manifest so that it can be queried at any time: without a loaded one the answers
 * are 0, a zero hash or empty lists. LoadFromAssetbundle fills the object the queries read, while
 * SaveBytes and SaveToDiskCahce handle raw bytes kept apart from it, so neither pair affects the
 * other.
 */
#include "framework/manifest.h"

#include <algorithm>

#include "engine/core/log.h"
#include "framework/asset_bundle_utility.h"
#include "framework/game_utility.h"

namespace Zel_Framework {

int Manifest::Length() const { return manifest != nullptr ? static_cast<int>(manifest->Bundles().size()) : 0; }

// A load puts a new object into the shared pointer and leaves the old one unchanged, so earlier
// copies of this wrapper keep their manifest.
void Manifest::LoadFromAssetbundle(nuvo::AssetBundle* assetbundle) {
  if (assetbundle == nullptr) {
    nuvo::Log::Error("Manifest LoadFromAssetbundle assetbundle null!");
    return;
  }
  const auto* loaded = assetbundle->LoadAsset<nuvo::AssetBundleManifest>(assetName);
  // A copy: the bundle's own object dies when the bundle is unloaded or its last holder lets go.
  manifest = loaded != nullptr ? std::make_shared<nuvo::AssetBundleManifest>(loaded->Bundles(), loaded->Name())
                               : nullptr;
}

void Manifest::SaveBytes(std::optional<std::vector<std::uint8_t>> bytes) { manifestBytes = std::move(bytes); }

void Manifest::SaveToDiskCahce() {
  // Empty bytes count as none, so they never replace a file already on disk.
  if (!manifestBytes || manifestBytes->empty()) return;
  GameUtility::SafeWriteAllBytes(AssetBundleUtility::GetPersistentDataPath(AssetbundleName()), *manifestBytes);
}

nuvo::Hash128 Manifest::GetAssetBundleHash(const std::string& name) const {
  return manifest != nullptr ? manifest->GetAssetBundleHash(name) : nuvo::Hash128{};
}

std::vector<std::string> Manifest::GetAllAssetBundleNames() const {
  return manifest != nullptr ? manifest->GetAllAssetBundles() : emptyStringArray;
}

std::vector<std::string> Manifest::GetAllAssetBundlesWithVariant() const {
  return manifest != nullptr ? manifest->GetAllAssetBundlesWithVariant() : emptyStringArray;
}

std::vector<std::string> Manifest::GetAllDependencies(const std::string& assetbundleName) const {
  return manifest != nullptr ? manifest->GetAllDependencies(assetbundleName) : emptyStringArray;
}

std::vector<std::string> Manifest::GetDirectDependencies(const std::string& assetbundleName) const {
  return manifest != nullptr ? manifest->GetDirectDependencies(assetbundleName) : emptyStringArray;
}

// With a=1, b=2 here and b=3, a=1, c=4 in the other, the result is b, c. Bundles that only this
// side has are not reported.
std::vector<std::string> Manifest::CompareTo(const Manifest& otherManifest) const {
  std::vector<std::string> changed;
  if (otherManifest.manifest == nullptr) return changed;
  const std::vector<std::string> mine = GetAllAssetBundleNames();
  for (const std::string& name : otherManifest.GetAllAssetBundleNames()) {
    const auto found = std::find(mine.begin(), mine.end(), name);
    // Presence is tested apart from the hash: a missing bundle answers all zero, which would equal
    // a recorded zero hash.
    if (found == mine.end() || GetAssetBundleHash(*found) != otherManifest.GetAssetBundleHash(name))
      changed.push_back(name);
  }
  return changed;
}

}  // namespace Zel_Framework

#pragma once
// A bundle manifest offered to the scripts: names, content hashes and dependencies of the built
// bundles, with safe answers when none is loaded, a comparison that finds the changed bundles,
// and a disk copy of the manifest bundle's bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/hash128.h"

namespace Zel_Framework {

class Manifest {
 public:
  Manifest() = default;
  virtual ~Manifest() = default;
  Manifest(const Manifest&) = default;
  Manifest& operator=(const Manifest&) = default;

  // The manifest bundle's file name: "AssetBundles" (named after the folder holding the bundles).
  const std::string& AssetbundleName() const { return assetbundleName_; }
  // The loaded manifest object, or null.
  nuvo::AssetBundleManifest* assetbundleManifest() const { return manifest.get(); }
  // Number of bundles in the manifest; 0 without one.
  int Length() const;

  // Takes the manifest object "AssetBundleManifest" from the bundle (none when it holds no such
  // object). A null bundle logs an error line and keeps the current manifest. The manifest is
  // copied out of the bundle, so it stays usable after the bundle is unloaded.
  void LoadFromAssetbundle(nuvo::AssetBundle* assetbundle);
  // Keeps the manifest bundle's raw bytes for SaveToDiskCahce (replacing earlier ones).
  void SaveBytes(std::optional<std::vector<std::uint8_t>> bytes);
  // Writes the kept bytes to the file "AssetBundles" in the writable bundle folder, replacing it;
  // nothing when no bytes are kept. The outcome is logged, not reported.
  void SaveToDiskCahce();

  // The recorded content hash; all zero without a manifest or for an unknown bundle.
  nuvo::Hash128 GetAssetBundleHash(const std::string& name) const;
  std::vector<std::string> GetAllAssetBundleNames() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  // Every bundle reached through dependencies, directly or through others.
  std::vector<std::string> GetAllDependencies(const std::string& assetbundleName) const;
  std::vector<std::string> GetDirectDependencies(const std::string& assetbundleName) const;

  // With this manifest as the installed state and `otherManifest` as the new one: the bundles of
  // `otherManifest`, in its order, that this one lacks or records with another hash.
  std::vector<std::string> CompareTo(const Manifest& otherManifest) const;

 protected:
  void SetAssetbundleName(std::string name) { assetbundleName_ = std::move(name); }

 private:
  static inline const std::string assetName = "AssetBundleManifest";

  // Shared between copies of this wrapper; never changed once loaded.
  std::shared_ptr<nuvo::AssetBundleManifest> manifest;
  std::optional<std::vector<std::uint8_t>> manifestBytes;
  std::vector<std::string> emptyStringArray;
  std::string assetbundleName_ = "AssetBundles";
};

}  // namespace Zel_Framework

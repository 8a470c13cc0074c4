#pragma once
// The manifest object of a manifest bundle: every bundle's name, content hash, direct dependencies
// and variant, as the content tool recorded them when it built the bundles.

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/hash128.h"
#include "engine/assets/asset_type.h"
#include "engine/core/object.h"

namespace nuvo {

class AssetBundleManifest : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::AssetBundleManifest;

  struct BundleInfo {
    std::string name;                       // bundle file name, e.g. "ui/login.assetbundle"
    Hash128 hash;                           // content hash
    std::vector<std::string> dependencies;  // direct dependencies, by bundle name
    std::string variant;                    // empty when the bundle has no variant
  };

  // The asset path under which the manifest object is stored in its bundle.
  static constexpr std::string_view kAssetName = "AssetBundleManifest";

  explicit AssetBundleManifest(std::vector<BundleInfo> bundles, std::string name = std::string(kAssetName));

  // Bundle names in recorded order.
  std::vector<std::string> GetAllAssetBundles() const;
  // Names of the bundles that have a variant.
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  // The recorded hash; all zero for a bundle the manifest does not know.
  Hash128 GetAssetBundleHash(std::string_view bundleName) const;
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Every bundle reached through dependencies, each once, nearest first; never the bundle itself,
  // and a dependency cycle ends instead of looping.
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

  const std::vector<BundleInfo>& Bundles() const { return bundles_; }

  // The payload text stored in bundle files, and back (none, with `error`, when malformed).
  static std::string ToPayload(const std::vector<BundleInfo>& bundles);
  static bool FromPayload(std::string_view text, std::vector<BundleInfo>& bundles, std::string* error);

 private:
  const BundleInfo* Find(std::string_view bundleName) const;

  std::vector<BundleInfo> bundles_;
};

}  // namespace nuvo

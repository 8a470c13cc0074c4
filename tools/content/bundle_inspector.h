#pragma once
// `inspect`, and the bundle checks of `verify`: opens a bundle file and describes or checks it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>
#include <ostream>
#include <string>

namespace holdfasts::content {

// What `inspect` shows of a bundle.
struct BundleDescription {
  struct Asset {
    std::string type;  // the asset type's name
    std::uint64_t size = 0;
    std::string path;
    std::string name;  // a sub-asset's name, else empty
  };
  struct ManifestBundle {
    std::string name;
    std::string hash;
    std::vector<std::string> dependencies;
    std::string variant;
  };
  std::string name;
  std::vector<Asset> assets;
  bool isManifest = false;
  std::vector<ManifestBundle> manifest;  // the recorded bundles of the manifest bundle
};

class BundleInspector {
 public:
  // The bundle's name, assets and (for the manifest bundle) recorded bundles; none, with the reason
  // in `error`, when the file is not a readable bundle or holds a refused name.
  static std::optional<BundleDescription> Inspect(const std::filesystem::path& file, std::string& error);

  // Writes the bundle's name and one line per asset (type, size, path, sub-asset name); for the
  // manifest bundle also every recorded bundle with its hash and dependencies. False, with the
  // reason in `error`, when the file is not a readable bundle or holds a refused name.
  static bool Describe(const std::filesystem::path& file, std::ostream& out, std::string& error);
  // The same description as one JSON object (keys: bundle, assets, manifest).
  static std::string ToJson(const BundleDescription& description);

  // Empty when the file opens as a bundle named `expectedName` whose names are all safe; else the problem.
  static std::string CheckBundle(const std::filesystem::path& file, const std::string& expectedName);

  // Whether a listed file is a bundle: "*.assetbundle" or the manifest bundle "AssetBundles".
  static bool LooksLikeBundleName(const std::string& name);
};

}  // namespace holdfasts::content

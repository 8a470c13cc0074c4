#pragma once
// `inspect`, and the bundle checks of `verify`: opens a bundle file and describes or checks it.

#include <filesystem>
#include <ostream>
#include <string>

namespace holdfasts::content {

class BundleInspector {
 public:
  // Writes the bundle's name and one line per asset (type, size, path, sub-asset name); for the
  // manifest bundle also every recorded bundle with its hash and dependencies. False, with the
  // reason in `error`, when the file is not a readable bundle or holds a refused name.
  static bool Describe(const std::filesystem::path& file, std::ostream& out, std::string& error);

  // Empty when the file opens as a bundle named `expectedName` whose names are all safe; else the problem.
  static std::string CheckBundle(const std::filesystem::path& file, const std::string& expectedName);

  // Whether a listed file is a bundle: "*.assetbundle" or the manifest bundle "AssetBundles".
  static bool LooksLikeBundleName(const std::string& name);
};

}  // namespace holdfasts::content

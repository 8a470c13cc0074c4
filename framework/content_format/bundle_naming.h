#pragma once
// The bundle naming rule: which bundle file holds an asset, and the two forms of an asset's path
// ("Assets/Resources/<package path>" inside a bundle, the package path in the assets map).

#include <optional>
#include <string>
#include <string_view>

namespace holdfasts::content_format {

class BundleNaming {
 public:
  // "Assets/Resources/".
  static std::string ResourceRoot();
  // ResourceRoot() followed by the package path.
  static std::string AssetsPath(std::string_view packagePath);
  static bool IsAssetsPath(std::string_view path) { return path.starts_with(ResourceRoot()); }
  // The package path of an assets path under the resource root; none for any other path.
  static std::optional<std::string> PackagePath(std::string_view assetsPath);

  // The bundle file name of an assets or package path: an assets path is first made a package path;
  // blanks are dropped, "." becomes "_"; with `cutAfter` the name ends right after its last
  // occurrence (whole when it does not occur); then ".assetbundle"; all in lower case. None for an
  // empty path.
  static std::optional<std::string> BundleName(std::string_view assetPath, std::string_view cutAfter = {});
};

}  // namespace holdfasts::content_format

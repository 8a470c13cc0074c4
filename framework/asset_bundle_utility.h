#pragma once
// Platform names, the path and location functions of the two data folders, and the bundle naming
// rule for scripts (the rule itself is framework/content_format/bundle_naming.h).

#include <optional>
#include <string>

#include "engine/core/application.h"

namespace Zel_Framework {

class AssetBundleUtility {
 public:
  // "Android" for Android, the Windows player and the Windows and macOS editors, "iOS" for iPhone;
  // anything else logs "Error platform!!!" and gives none.
  static std::optional<std::string> GetPlatformName(nuvo::RuntimePlatform platform);

  // The packaged bundle folder, or a path inside it when `assetPath` is not empty.
  static std::string GetStreamingAssetsDataPath(const std::string& assetPath = {});
  // The same text: a packaged path serves as a request location without a scheme.
  static std::string GetStreamingAssetsFilePath(const std::string& assetPath = {});
  // The writable bundle folder, or a path inside it when `assetPath` is not empty.
  static std::string GetPersistentDataPath(const std::string& assetPath = {});
  // "file://" followed by GetPersistentDataPath(assetPath).
  static std::string GetPersistentFilePath(const std::string& assetPath = {});
  static bool CheckPersistentFileExsits(const std::string& filePath);
  // The writable copy's location when it exists, else the packaged one.
  static std::string GetAssetBundleFileUrl(const std::string& filePath);

  // Bundle file name of an assets or package path; none for an empty path.
  static std::optional<std::string> AssetBundlePathToAssetBundleName(const std::string& assetPath,
                                                                     const std::string& assetBundleName = {});
  // "Assets/Resources/" followed by the package path.
  static std::string PackagePathToAssetsPath(const std::string& assetPath);
  static bool IsPackagePath(const std::string& assetPath);
  // The package path of an assets path under the resource root; other paths pass through after an error line.
  static std::string AssetsPathToPackagePath(const std::string& assetPath);

  // "Assets/Resources/".
  static std::string ResourceRoot();
};

}  // namespace Zel_Framework

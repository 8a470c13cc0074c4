#pragma once
// Bundle naming rule, platform names and the path and location functions of the two data folders.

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

  // Host-side helpers for the CDN layout (not script-visible).
  // "{0}/{1}/{2}/{3}" over the CDN base, "AssetBundles", the platform name and a file name.
  static std::string GetCdnUrl(const std::string& cdnBase, const std::string& platformName,
                               const std::string& fileName);
  // The content-addressed CDN name of an MD5-list entry: "{0}/{1}{2}{3}" over folder part, digest,
  // "!" and file name, or "{0}{1}{2}" over digest, "!" and name when the name has no folder part.
  static std::string GetCdnFileName(const std::string& listedName, const std::string& md5);
};

}  // namespace Zel_Framework

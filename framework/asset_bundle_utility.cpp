/*
 * Builds the locations of asset bundles in the packaged and the writable data folder, and maps
 * asset paths to bundle names. Both folders go through the same joining helper, so a bundle has
 * the same relative path in each, and a lookup prefers the writable copy. The naming rules are
 * delegated to BundleNaming; this layer adds error lines for paths outside the resource root.
 */
#include "framework/asset_bundle_utility.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "framework/content_format/bundle_naming.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"

namespace Zel_Framework {
namespace {

using holdfasts::content_format::BundleNaming;

// One "/" between the parts; a leading "/" of the second part does not make it replace the first.
std::string JoinPath(const std::string& base, const std::string& rest) {
  // Joining "/data/" and "//ui/a" gives "/data/ui/a": all leading slashes of the second part are
  // dropped and one is added only where the base lacks it. An empty base gives a path starting
  // with "/".
  std::size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '/') ++skip;
  std::string out = base;
  if (out.empty() || out.back() != '/') out += '/';
  out.append(rest, skip);
  return out;
}

std::string BundleFolder(const std::string& dataFolder, const std::string& assetPath) {
  std::string folder = JoinPath(dataFolder, GameConfig::AssetBundlesFolderName);
  return assetPath.empty() ? folder : JoinPath(folder, assetPath);
}

bool IsFile(const std::string& path) {
  // The error_code form makes an unreadable or missing path answer false instead of throwing; a
  // directory is false as well.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::optional<std::string> AssetBundleUtility::GetPlatformName(nuvo::RuntimePlatform platform) {
  switch (platform) {
    case nuvo::RuntimePlatform::Android:
    case nuvo::RuntimePlatform::WindowsPlayer:
    case nuvo::RuntimePlatform::WindowsEditor:
    case nuvo::RuntimePlatform::OSXEditor:
      return "Android";
    case nuvo::RuntimePlatform::IPhonePlayer:
      return "iOS";
    default:
      nuvo::Log::Error("Error platform!!!");
      return std::nullopt;
  }
}

std::string AssetBundleUtility::GetStreamingAssetsDataPath(const std::string& assetPath) {
  return BundleFolder(nuvo::Application::PackagedDataPath(), assetPath);
}

std::string AssetBundleUtility::GetStreamingAssetsFilePath(const std::string& assetPath) {
  return GetStreamingAssetsDataPath(assetPath);
}

std::string AssetBundleUtility::GetPersistentDataPath(const std::string& assetPath) {
  return BundleFolder(nuvo::Application::WritableDataPath(), assetPath);
}

std::string AssetBundleUtility::GetPersistentFilePath(const std::string& assetPath) {
  return "file://" + GetPersistentDataPath(assetPath);
}

bool AssetBundleUtility::CheckPersistentFileExsits(const std::string& filePath) {
  return IsFile(GetPersistentDataPath(filePath));
}

std::string AssetBundleUtility::GetAssetBundleFileUrl(const std::string& filePath) {
  if (IsFile(GetPersistentDataPath(filePath))) return GetPersistentFilePath(filePath);
  return GetStreamingAssetsFilePath(filePath);
}

std::optional<std::string> AssetBundleUtility::AssetBundlePathToAssetBundleName(const std::string& assetPath,
                                                                                const std::string& assetBundleName) {
  // An assets path outside the resource root is named as it stands, after an error line.
  if (assetPath.starts_with(GameUtility::AssetsFolderName + "/") && !IsPackagePath(assetPath))
    nuvo::Log::Error("Asset path is not a package path!");
  return BundleNaming::BundleName(assetPath, assetBundleName);
}

std::string AssetBundleUtility::ResourceRoot() { return BundleNaming::ResourceRoot(); }

std::string AssetBundleUtility::PackagePathToAssetsPath(const std::string& assetPath) {
  return BundleNaming::AssetsPath(assetPath);
}

bool AssetBundleUtility::IsPackagePath(const std::string& assetPath) { return BundleNaming::IsAssetsPath(assetPath); }

std::string AssetBundleUtility::AssetsPathToPackagePath(const std::string& assetPath) {
  std::optional<std::string> packagePath = BundleNaming::PackagePath(assetPath);
  if (!packagePath) {
    nuvo::Log::Error("Asset path is not a package path!");
    return assetPath;
  }
  // Moves the text out of the local optional, which would otherwise be copied.
  return std::move(*packagePath);
}

}  // namespace Zel_Framework

#include "framework/asset_bundle_utility.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"

namespace Zel_Framework {
namespace {

// One "/" between the parts; a leading "/" of the second part does not make it replace the first.
std::string JoinPath(const std::string& base, const std::string& rest) {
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
  if (assetPath.empty()) return std::nullopt;
  std::string text = assetPath;
  if (text.starts_with(GameUtility::AssetsFolderName + "/")) text = AssetsPathToPackagePath(text);

  std::string out;
  out.reserve(text.size() + GameConfig::AssetBundleSuffix.size());
  for (char c : text) {
    if (c == ' ') continue;
    out += c == '.' ? '_' : c;
  }
  // A second argument cuts the name right after its last occurrence; when it does not occur the name stays whole.
  if (!assetBundleName.empty()) {
    const std::size_t at = out.rfind(assetBundleName);
    if (at != std::string::npos) out.resize(at + assetBundleName.size());
  }
  out += GameConfig::AssetBundleSuffix;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AssetBundleUtility::ResourceRoot() {
  return GameUtility::AssetsFolderName + "/" + GameConfig::AssetsFolderName + "/";
}

std::string AssetBundleUtility::PackagePathToAssetsPath(const std::string& assetPath) {
  return ResourceRoot() + assetPath;
}

bool AssetBundleUtility::IsPackagePath(const std::string& assetPath) {
  return assetPath.starts_with(ResourceRoot());
}

std::string AssetBundleUtility::AssetsPathToPackagePath(const std::string& assetPath) {
  if (!IsPackagePath(assetPath)) {
    nuvo::Log::Error("Asset path is not a package path!");
    return assetPath;
  }
  return assetPath.substr(ResourceRoot().size());
}

std::string AssetBundleUtility::GetCdnUrl(const std::string& cdnBase, const std::string& platformName,
                                          const std::string& fileName) {
  return cdnBase + "/" + GameConfig::AssetBundlesFolderName + "/" + platformName + "/" + fileName;
}

std::string AssetBundleUtility::GetCdnFileName(const std::string& listedName, const std::string& md5) {
  const std::size_t slash = listedName.rfind('/');
  if (slash == std::string::npos) return md5 + GameConfig::SeparatorPattern + listedName;
  return listedName.substr(0, slash) + "/" + md5 + GameConfig::SeparatorPattern + listedName.substr(slash + 1);
}

}  // namespace Zel_Framework

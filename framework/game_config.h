#pragma once
// Fixed names and numbers the launcher, the downloaders, the resource manager and the scripts agree on.

#include <string>

namespace Zel_Framework {

class GameConfig {
 public:
  static inline const std::string GameName = "Holdfasts";
  // Resource root under "Assets/": every asset lies in its bundle at "Assets/Resources/<package path>".
  static inline const std::string AssetsFolderName = "Resources";
  static inline const std::string LuaScriptsFolder = "GameScripts";
  static inline const std::string AssetBundleSuffix = ".assetbundle";
  static inline const std::string AssetBundlesFolderName = "AssetBundles";
  static inline const std::string AssetsPathMapFileName = "AssetsMap.bytes";
  // Reserved; nothing in the host reads it.
  static inline const std::string LuaFilesName = "LuaFiles.bytes";
  static inline const std::string MD5FileName = "MD5File.bytes";
  // Field separator of the MD5 list and of the assets map.
  static constexpr char CommonMapPattern = '|';
  // Between the MD5 digest and the file name in content-addressed CDN names.
  static constexpr char SeparatorPattern = '!';
  static inline const std::string VersionName = "version.txt";
  // Retries of the version-file download after the first failure, and the wait before each.
  static constexpr int downloadFailCount = 3;
  static constexpr int downloadFailRetryDelay = 1;

  // Hot update on/off; only scripts change it.
  static inline bool EnablePatch = true;

  // The host's own version number as text ("4"); compared as an integer with the endpoint's minimum.
  static std::string GetCsVersion();

 private:
  static inline const std::string _csVersion = "4";
};

}  // namespace Zel_Framework

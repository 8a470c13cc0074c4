#pragma once
// Fixed names and numbers the launcher, the downloaders, the resource manager and the scripts agree on.

#include <string>

#include "framework/content_format/content_names.h"
#include "framework/update_config.h"

namespace Zel_Framework {

class GameConfig {
  // The content protocol's names, which these constants show to the host and the scripts.
  using ContentNames = holdfasts::content_format::ContentNames;

 public:
  static inline const std::string GameName = "Holdfasts";
  // Resource root under "Assets/": every asset lies in its bundle at "Assets/Resources/<package path>".
  static inline const std::string AssetsFolderName = ContentNames::ResourcesFolder;
  static inline const std::string LuaScriptsFolder = "GameScripts";
  static inline const std::string AssetBundleSuffix = ContentNames::BundleSuffix;
  static inline const std::string AssetBundlesFolderName = ContentNames::BundlesFolder;
  static inline const std::string AssetsPathMapFileName = ContentNames::AssetsMapFile;
  // Reserved; nothing in the host reads it.
  static inline const std::string LuaFilesName = "LuaFiles.bytes";
  static inline const std::string MD5FileName = ContentNames::Md5ListFile;
  // Field separator of the MD5 list and of the assets map.
  static constexpr char CommonMapPattern = ContentNames::FieldSeparator;
  // Between the MD5 digest and the file name in content-addressed CDN names.
  static constexpr char SeparatorPattern = ContentNames::DigestSeparator;
  static inline const std::string VersionName = ContentNames::VersionFile;
  // Retries of the version-file download after the first failure, and the wait before each.
  static constexpr int downloadFailCount = 3;
  static constexpr int downloadFailRetryDelay = 1;

  // Hot update on/off: reads and writes the `patch` of the update configuration installed for the
  // run (a static member of the scripts' API, so it has no object to be handed the configuration),
  // which the runner sets from --patch; afterwards only scripts change it.
  class PatchSwitch {
   public:
    operator bool() const { return nuvo::UpdateConfig::Current().patch; }
    PatchSwitch& operator=(bool on) {
      nuvo::UpdateConfig::Current().patch = on;
      return *this;
    }
  };
  static inline PatchSwitch EnablePatch;

  // The host's own version number as text ("4"); compared as an integer with the endpoint's minimum.
  static std::string GetCsVersion() { return _csVersion; }

 private:
  static inline const std::string _csVersion = "4";
};

}  // namespace Zel_Framework

// Script registration of Zel_Framework.AssetBundleUtility. Path arguments may be left out or nil
// where the host's own callers leave them out (the folder itself, no bundle name).

#include <optional>
#include <string>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/asset_bundle_utility.h"
#include "framework/framework_lua.h"

namespace Zel_Framework {

// Must run before scripts use the class; the names given here are the ones scripts call, so
// "CheckPersistentFileExsits" has to keep its spelling.
void RegisterAssetBundleUtilityLua() {
  using Path = std::optional<std::string>;
  using U = AssetBundleUtility;
  // A function pointer does not carry C++ default arguments, so methods whose path may be left out
  // are wrapped in lambdas that turn a missing one into an empty text. Those bound directly keep
  // their path as a required parameter.
  nuvo::LuaClass<U>("Zel_Framework.AssetBundleUtility")
      .StaticMethod("GetPlatformName", &U::GetPlatformName)
      .StaticMethod("GetStreamingAssetsFilePath", [](Path p) { return U::GetStreamingAssetsFilePath(p.value_or("")); })
      .StaticMethod("GetStreamingAssetsDataPath", [](Path p) { return U::GetStreamingAssetsDataPath(p.value_or("")); })
      .StaticMethod("GetPersistentFilePath", [](Path p) { return U::GetPersistentFilePath(p.value_or("")); })
      .StaticMethod("GetPersistentDataPath", [](Path p) { return U::GetPersistentDataPath(p.value_or("")); })
      .StaticMethod("GetAssetBundleFileUrl", &U::GetAssetBundleFileUrl)
      .StaticMethod("PackagePathToAssetsPath", [](Path p) { return U::PackagePathToAssetsPath(p.value_or("")); })
      .StaticMethod("AssetsPathToPackagePath", &U::AssetsPathToPackagePath)
      .StaticMethod("CheckPersistentFileExsits", &U::CheckPersistentFileExsits)
      .StaticMethod("IsPackagePath", &U::IsPackagePath)
      .StaticMethod("AssetBundlePathToAssetBundleName", [](Path assetPath, Path assetBundleName) {
        // A missing asset path becomes empty and so gives none; a missing bundle name means that
        // nothing is cut off the path.
        return U::AssetBundlePathToAssetBundleName(assetPath.value_or(""), assetBundleName.value_or(""));
      });
}

}  // namespace Zel_Framework

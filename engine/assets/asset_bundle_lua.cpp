// Script registration of AssetBundle. Scripts look into bundles and load assets from them; they do
// not unload them, since bundles are unloaded only through the resource manager.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/assets/assets_lua.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterAssetBundleLua() {
  if (lua_detail::ClassSlot<AssetBundle>() != nullptr) return;  // registered elsewhere first
  LuaClass<AssetBundle> cls("AssetBundle");
  cls.Base<Object>();
  // A bundle opened by a script is held by the script's handle; handing it to the resource
  // manager (AddAssetBundle) shares it with the cache.
  cls.NoConstruction()
      .StaticMethod("LoadFromFile",
                    [](const std::string& path) -> std::shared_ptr<AssetBundle> {
                      // The script gets nil; the reason goes to the log, once.
                      std::string error;
                      std::unique_ptr<AssetBundle> bundle = AssetBundle::LoadFromFile(std::filesystem::path(path), &error);
                      if (!bundle) Log::Error(AssetBundle::LoadFailedLine(path, error));
                      return bundle;
                    })
      .Method("Contains", &AssetBundle::Contains)
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("LoadAsset", [](AssetBundle& bundle, std::string_view path) { return bundle.LoadAsset(path); })
      .Method("LoadAssetWithSubAssets", &AssetBundle::LoadAssetWithSubAssets)
      .Method("LoadAllAssets", &AssetBundle::LoadAllAssets)
      .Method("IsUnloaded", &AssetBundle::IsUnloaded);
}

}  // namespace nuvo

// Script registration of Zel_Framework.GameConfig: its constants, GetCsVersion and the switch
// EnablePatch, which scripts may write.

#include <string>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/game_config.h"

namespace Zel_Framework {

void RegisterGameConfigLua() {
  nuvo::LuaClass<GameConfig>("Zel_Framework.GameConfig")
      .StaticMethod("GetCsVersion", &GameConfig::GetCsVersion)
      .StaticProperty(
          "EnablePatch", [] { return static_cast<bool>(GameConfig::EnablePatch); },
          [](bool on) { GameConfig::EnablePatch = on; })
      .Constant("GameName", GameConfig::GameName)
      .Constant("AssetsFolderName", GameConfig::AssetsFolderName)
      .Constant("LuaScriptsFolder", GameConfig::LuaScriptsFolder)
      .Constant("AssetBundleSuffix", GameConfig::AssetBundleSuffix)
      .Constant("AssetBundlesFolderName", GameConfig::AssetBundlesFolderName)
      .Constant("AssetsPathMapFileName", GameConfig::AssetsPathMapFileName)
      .Constant("LuaFilesName", GameConfig::LuaFilesName)
      .Constant("MD5FileName", GameConfig::MD5FileName)
      // The two separator characters reach scripts as one-character strings, ready for
      // string.find and friends.
      .Constant("CommonMapPattern", std::string(1, GameConfig::CommonMapPattern))
      .Constant("SeparatorPattern", std::string(1, GameConfig::SeparatorPattern))
      .Constant("VersionName", GameConfig::VersionName)
      .Constant("downloadFailCount", GameConfig::downloadFailCount)
      .Constant("downloadFailRetryDelay", GameConfig::downloadFailRetryDelay);
}

}  // namespace Zel_Framework

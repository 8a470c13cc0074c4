// Script registration of Zel_Framework.LumoManager: exactly the members scripts call on it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "luahost/luahost_lua.h"
#include "luahost/lumo_manager.h"

namespace Zel_Framework {

void RegisterLumoManagerLua() {
  nuvo::LuaClass<LumoManager> cls("Zel_Framework.LumoManager");
  cls.Base<nuvo::Behaviour>();
  cls.StaticProperty("Instance", &LumoManager::Instance)
      // Starting the scripts again from inside their own start is refused (a script error naming
      // the call); a restart asked for while the game runs happens at the end of the frame.
      .Method("Init",
              [](LumoManager& self) {
                self.RefuseWhileStarting("Init");
                self.Init();
              })
      .Method("ClearLuaAssetBundle", &LumoManager::ClearLuaAssetBundle)
      .Method("InitLuaEnv",
              [](LumoManager& self) {
                self.RefuseWhileStarting("InitLuaEnv");
                self.InitLuaEnv();
              })
      .Method("Restart", &LumoManager::RequestRestart)
      .Method("StopHotfix", &LumoManager::StopHotfix)
      .Method("CloseWeChatPay", &LumoManager::CloseWeChatPay)
      .Method("GetLuaEnv", &LumoManager::GetLuaEnv)
      .Method("GetLuaScriptContent", &LumoManager::GetLuaScriptContent)
      // The name goes in unchanged; only the text asset comes back.
      .Method("GetLuaScriptTextAsset",
              [](LumoManager& self, const std::string& scriptName) {
                std::string name = scriptName;
                return self.GetLuaScriptTextAsset(name);
              })
      // Two results: the script's bytes (or nil) and the resolved script name.
      .Method("CustomLoader", &LumoManager::CustomLoader)
      .Method("StartHotfix",
              [](LumoManager& self, bool restart) {
                self.RefuseWhileStarting("StartHotfix");
                self.StartHotfix(restart);
              })
      .Method("SafeDoString", &LumoManager::SafeDoString)
      .Method("ReloadScript", &LumoManager::ReloadScript)
      .Method("SetCurVersion", &LumoManager::SetCurVersion)
      .Method("SetHotUpdateUrl", &LumoManager::SetHotUpdateUrl)
      .Method("SetPermissionVersion", &LumoManager::SetPermissionVersion);
}

}  // namespace Zel_Framework

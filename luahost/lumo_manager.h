#pragma once
// Owns the one Lua environment of the process: creates it with the module loader that turns every
// `require` into script text from the scripts asset bundle (or the built-in resources with
// patching off), seeds the configuration globals, starts and stops the entry module, and builds
// the environment again when the launcher restarts the scripts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/text_asset.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/lua/lua_env.h"

namespace Zel_Framework {

class LumoManager : public nuvo::Behaviour {
 public:
  // Module name of the entry module.
  static inline const std::string hotfixMainScriptName = "Lumo.HotfixMain";

  LumoManager();
  ~LumoManager() override;

  // The manager on the scene object "_LumoManager", created (and kept across scene loads) on first use.
  static LumoManager* Instance();

  // ClearLuaAssetBundle, InitLuaEnv, InitGameConfig.
  void Init();
  // Forgets the scripts asset bundle and empties the script cache; the bundle stays loaded.
  void ClearLuaAssetBundle();
  // A new environment with CustomLoader as its module loader. The one held before is replaced
  // without being disposed of. Logs "InitLuaEnv null!" when none can be made.
  void InitLuaEnv();
  // The current environment, or null.
  nuvo::LuaEnv* GetLuaEnv() const { return luaEnv.get(); }
  // StopHotfix, ClearLuaAssetBundle, Dispose, InitLuaEnv, InitGameConfig. Does not start the entry module.
  void Restart();
  // A restart a script asks for: refused while the entry module is starting (std::runtime_error
  // naming the call, a script error at its call site); otherwise carried out once at the end of the
  // current frame, after the frame's scripts have returned, however often it was asked for.
  void RequestRestart();
  // Inside StartHotfix: the entry module is being loaded or its HotfixMain.Start runs. A script that
  // calls Init, InitLuaEnv, Restart or StartHotfix then is refused (RefuseWhileStarting), so a start
  // can never start itself again.
  bool IsStarting() const { return starting_ > 0; }
  // Throws std::runtime_error "LumoManager.<call> refused: ..." while IsStarting().
  void RefuseWhileStarting(std::string_view call) const;

  // The text of a module's script, or none (empty name, or none in the scripts asset bundle).
  // With patching off a script missing from the built-in resources throws std::runtime_error.
  std::optional<std::string> GetLuaScriptContent(const std::string& scriptName);
  // Loads the text asset of a resolved script name from the scripts asset bundle and caches it;
  // null when the bundle or the script is missing. `scriptName` is left unchanged.
  nuvo::TextAsset* GetLuaScriptTextAsset(std::string& scriptName);
  // The module loader: rewrites the module name to the resolved script name and gives the
  // script's bytes, or none. With patching off a script missing from the built-in resources
  // throws std::runtime_error (the `require` fails with that text).
  std::optional<std::vector<std::uint8_t>> CustomLoader(std::string& scriptName);

  // Loads the entry module (or, with `restart`, stops it and loads it again) and calls
  // HotfixMain.Start(). Each step is protected on its own. Nothing without an environment.
  void StartHotfix(bool restart);
  // Runs a chunk named "chunk" in the global environment; a failure is logged as
  // "lumo exception : <message>\n <traceback>" and goes no further. Nothing without an environment.
  void SafeDoString(const std::string& scriptContent);
  // HotfixMain.Stop(), protected.
  void StopHotfix();
  // How many chunks run through SafeDoString have failed in this process: the launcher compares it
  // around the hand-over's start of the entry module to tell whether the new version started.
  int ScriptFailureCount() const { return scriptFailures_; }
  // Forgets a loaded module (package.loaded), then loads it again, each step protected.
  void ReloadScript(const std::string& scriptName);

  // Global setters, run on the current environment directly: failures (no environment, a failing
  // metamethod of the global table) reach the caller.
  void CloseWeChatPay();                         // CLOSE_WECHATPAY = true
  void SetCurVersion(const std::string& version);  // CUR_APP_VERSION = the text, as a value
  void SetPermissionVersion(int version);        // PERMISSION_VERSION = the number
  void SetHotUpdateUrl(const std::string& url);  // HOTUPDATE_DOWNLOAD_URL = the text, as a value

  // Script names. The resolved script name: every "." of the module name becomes "/", then
  // ".lua.txt" follows ("Lumo.HotfixMain" -> "Lumo/HotfixMain.lua.txt"); it keys the script cache.
  static std::string ResolveScriptName(std::string_view moduleName);
  // "Assets/Resources/GameScripts/<resolved name>": where the script lies in the scripts asset bundle.
  static std::string BundleAssetPath(std::string_view resolvedName);
  // "GameScripts/<resolved name>" with every ".txt" removed: the script's built-in resource path.
  static std::string BuiltInResourcePath(std::string_view resolvedName);
  // The scripts asset bundle's name ("gamescripts.assetbundle").
  static const std::string& LuaScriptsBundleName();
  // The text as a Lua string literal in single quotes, escaped so that no character of it can end
  // the literal or the chunk ("a'b" -> 'a\'b').
  static std::string QuoteLuaString(std::string_view text);

  // Counters for tests and benchmarks: text assets loaded from the scripts asset bundle, lookups
  // of the bundle in the resource manager, and the scripts in the cache right now.
  std::size_t BundleScriptReads() const { return bundleScriptReads_; }
  std::size_t BundleLookups() const { return bundleLookups_; }
  std::size_t CachedScriptCount() const { return luaScripts.size(); }

 private:
  int scriptFailures_ = 0;
  // The scripts asset bundle, asked of the resource manager while none is remembered
  // (logs "Not fount lua assetbundle" for every lookup that finds none).
  nuvo::AssetBundle* LuaAssetBundle();
  // The cached text asset of a resolved name, when it is still alive.
  nuvo::TextAsset* CachedScript(const std::string& resolvedName) const;
  // require('<name>'), protected.
  void LoadScript(const std::string& scriptName);
  // The bytes of a resolved script name from the built-in resources; throws when it is missing.
  std::vector<std::uint8_t> ReadLuaFileContent(const std::string& scriptName);
  // The configuration globals; failures reach the caller.
  void InitGameConfig();
  // Disposes of the current environment; a refusal is logged and leaves it in place.
  void Dispose();
  // Waits for the end of the frame, then restarts (RequestRestart).
  nuvo::Routine DeferredRestart();
  int starting_ = 0;
  bool restartRequested_ = false;
  // Runs a chunk named "chunk" directly; throws when there is no environment or the chunk fails.
  void RunChunk(std::string_view chunk);
  nuvo::LuaEnv& CurrentEnv() const;

  static inline nuvo::Ref<LumoManager> _instance;

  nuvo::Ref<nuvo::AssetBundle> luaAssetBundle;
  std::unique_ptr<nuvo::LuaEnv> luaEnv;
  // The environment Dispose closed, kept until the next one exists: the new one never takes its
  // address, so a caller that remembered the old one's address cannot mistake the new one for it.
  std::unique_ptr<nuvo::LuaEnv> disposedEnv_;
  // Resolved script name -> the text asset read for it; the assets belong to the bundle.
  std::unordered_map<std::string, nuvo::Ref<nuvo::TextAsset>> luaScripts;

  std::size_t bundleScriptReads_ = 0;
  std::size_t bundleLookups_ = 0;
};

}  // namespace Zel_Framework

/*
 * Owns the shared Lua environment and supplies it with script text. A module name is resolved to a
 * file name, looked up among the cached assets, then read from the script bundle when patching is
 * on or from the built-in resources when it is off. Both require, through CustomLoader, and
 * components, through GetLuaScriptContent, follow that path. Init has to run before scripts do;
 * Restart replaces the environment and its settings but starts no script, which is StartHotfix's
 * task.
 */
#include "luahost/lumo_manager.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/lua/lua_error.h"
#include "engine/tween/tweens.h"
#include "framework/asset_bundle_utility.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/resource_manager.h"
#include "luahost/script_api.h"

namespace Zel_Framework {

LumoManager::LumoManager() = default;

LumoManager::~LumoManager() = default;

LumoManager* LumoManager::Instance() { return GameUtility::GetInstance(_instance, "_LumoManager"); }

void LumoManager::Init() {
  // The order matters: cached assets go before a new environment can load from them, and
  // InitGameConfig needs that environment. If creating it failed, InitGameConfig throws.
  ClearLuaAssetBundle();
  InitLuaEnv();
  InitGameConfig();
}

void LumoManager::ClearLuaAssetBundle() {
  luaAssetBundle.Reset();
  luaScripts.clear();
}

void LumoManager::InitLuaEnv() {
  // Every class scripts can reach is registered before the first environment exists.
  RegisterScriptApi();
  std::unique_ptr<nuvo::LuaEnv> env;
  try {
    env = std::make_unique<nuvo::LuaEnv>();
  } catch (const std::exception&) {
    env.reset();
  }
  // The previous environment is dropped, not disposed of: holders of its script values keep it
  // alive until they let go.
  luaEnv = std::move(env);
  disposedEnv_.reset();
  if (luaEnv == nullptr) {
    nuvo::Log::Error("InitLuaEnv null!");
    return;
  }
  // The loader outlives neither the manager nor the environment's use of it: a state kept alive
  // by a holder after the manager is gone finds no scripts instead of calling a dead manager.
  luaEnv->AddLoader([self = nuvo::Ref<LumoManager>(this)](std::string& scriptName) -> std::optional<std::vector<std::uint8_t>> {
    LumoManager* manager = self.Get();
    if (manager == nullptr) return std::nullopt;
    return manager->CustomLoader(scriptName);
  });
}

void LumoManager::Restart() {
  // Has to come first, because HotfixMain.Stop runs in the environment that is about to be
  // disposed of.
  StopHotfix();
  // The scripts' tweens end with the scripts: they hold the old environment's functions.
  nuvo::Tweens::Clear();
  ClearLuaAssetBundle();
  Dispose();
  InitLuaEnv();
  InitGameConfig();
}

// ---------------------------------------------------------------- names

std::string LumoManager::ResolveScriptName(std::string_view moduleName) {
  // "ui.main" becomes "ui/main.lua.txt". Resolve a name once only: a second pass would turn the
  // dots of the suffix into slashes too.
  std::string resolved(moduleName);
  for (char& c : resolved)
    if (c == '.') c = '/';
  resolved += ".lua.txt";
  return resolved;
}

std::string LumoManager::BundleAssetPath(std::string_view resolvedName) {
  return "Assets/" + GameConfig::AssetsFolderName + "/" + GameConfig::LuaScriptsFolder + "/" + std::string(resolvedName);
}

std::string LumoManager::BuiltInResourcePath(std::string_view resolvedName) {
  std::string path = "GameScripts/" + std::string(resolvedName);
  // "ui/main.lua.txt" becomes "GameScripts/ui/main.lua". In a resolved name only the suffix can
  // match, since the module name's own dots are already slashes.
  for (std::size_t at = path.find(".txt"); at != std::string::npos; at = path.find(".txt", at)) path.erase(at, 4);
  return path;
}

const std::string& LumoManager::LuaScriptsBundleName() {
  // Worked out on the first call and kept for the rest of the process.
  static const std::string name =
      AssetBundleUtility::AssetBundlePathToAssetBundleName(AssetBundleUtility::PackagePathToAssetsPath(GameConfig::LuaScriptsFolder))
          .value_or("");
  return name;
}

std::string LumoManager::QuoteLuaString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (const char ch : text) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
    // escaped as control characters; this way UTF-8 text passes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Three digits always, so that a digit after the escape cannot extend it.
          char escaped[5];
          // Byte 1 followed by the digit 2 gives \0012, which Lua reads back as those two
          // characters. The buffer fits a backslash, three digits and the terminator.
          std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '\'';
  return out;
}

// ---------------------------------------------------------------- script reads

nuvo::AssetBundle* LumoManager::LuaAssetBundle() {
  // An unloaded bundle is looked up again. A failed lookup is not remembered either, so each later
  // call asks the resource manager anew.
  if (nuvo::AssetBundle* bundle = luaAssetBundle.Get(); bundle != nullptr && !bundle->IsUnloaded()) return bundle;
  ++bundleLookups_;
  luaAssetBundle = nuvo::Ref<nuvo::AssetBundle>(ResourceManager::Instance()->GetAssetBundle(LuaScriptsBundleName()));
  if (luaAssetBundle.Get() == nullptr) nuvo::Log::Info("Not fount lua assetbundle");
  return luaAssetBundle.Get();
}

nuvo::TextAsset* LumoManager::CachedScript(const std::string& resolvedName) const {
  const auto it = luaScripts.find(resolvedName);
  // An entry whose asset died with its bundle counts as no entry.
  return it != luaScripts.end() ? it->second.Get() : nullptr;
}

// Expects a resolved name. Only a successful read enters the cache, so a missing script is
// searched for again next time.
nuvo::TextAsset* LumoManager::GetLuaScriptTextAsset(std::string& scriptName) {
  nuvo::AssetBundle* bundle = LuaAssetBundle();
  if (bundle == nullptr) return nullptr;
  ++bundleScriptReads_;
  auto* asset = dynamic_cast<nuvo::TextAsset*>(bundle->LoadAsset(BundleAssetPath(scriptName), nuvo::TextAsset::kAssetType));
  if (asset == nullptr) return nullptr;
  luaScripts[scriptName] = nuvo::Ref<nuvo::TextAsset>(asset);
  return asset;
}

std::vector<std::uint8_t> LumoManager::ReadLuaFileContent(const std::string& scriptName) {
  const std::string path = BuiltInResourcePath(scriptName);
  auto* asset = nuvo::Resources::Load<nuvo::TextAsset>(path);
  if (asset == nullptr)
    throw std::runtime_error("the built-in resources hold no script " + path +
                             " (patching is off, so scripts come from the built-in resources)");
  return asset->GetBytes();
}

std::optional<std::vector<std::uint8_t>> LumoManager::CustomLoader(std::string& scriptName) {
  // Rewrites the caller's string, so the environment gets the resolved file name back along with
  // the bytes.
  scriptName = ResolveScriptName(scriptName);
  if (nuvo::TextAsset* cached = CachedScript(scriptName)) return cached->GetBytes();
  // A missing script throws here, while the bundle path below reports it with nullopt. Built-in
  // reads are not put in the cache.
  if (!GameConfig::EnablePatch) return ReadLuaFileContent(scriptName);
  nuvo::TextAsset* asset = GetLuaScriptTextAsset(scriptName);
  if (asset == nullptr) return std::nullopt;
  return asset->GetBytes();
}

std::optional<std::string> LumoManager::GetLuaScriptContent(const std::string& scriptName) {
  if (scriptName.empty()) return std::nullopt;
  // Resolves into a copy, so unlike in CustomLoader the caller's name stays as it was.
  std::string resolved = ResolveScriptName(scriptName);
  if (nuvo::TextAsset* cached = CachedScript(resolved)) return cached->Text();
  if (!GameConfig::EnablePatch) {
    const std::vector<std::uint8_t> bytes = ReadLuaFileContent(resolved);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte-order mark
    return std::string(text);
  }
  nuvo::TextAsset* asset = GetLuaScriptTextAsset(resolved);
  if (asset == nullptr) return std::nullopt;
  return asset->Text();
}

// ---------------------------------------------------------------- chunks

void LumoManager::SafeDoString(const std::string& scriptContent) {
  // Failures end here as a log line and a count; callers cannot tell whether the chunk ran.
  if (luaEnv == nullptr) return;
  try {
    luaEnv->DoString(scriptContent, "chunk");
  } catch (const nuvo::LuaError& e) {
    ++scriptFailures_;
    nuvo::Log::Error("lumo exception : " + std::string(e.Message()) + "\n " + e.Traceback());
  } catch (const std::exception& e) {
    ++scriptFailures_;
    nuvo::Log::Error("lumo exception : " + std::string(e.what()) + "\n ");
  }
}

// require runs a module once per environment, so loading the same name again does nothing until
// ReloadScript clears its entry.
void LumoManager::LoadScript(const std::string& scriptName) { SafeDoString("require(" + QuoteLuaString(scriptName) + ")"); }

void LumoManager::ReloadScript(const std::string& scriptName) {
  // Only Lua's record of the module is cleared. The text may still come from the luaScripts cache
  // while its asset lives.
  SafeDoString("package.loaded[" + QuoteLuaString(scriptName) + "] = nil");
  LoadScript(scriptName);
}

void LumoManager::StopHotfix() { SafeDoString("HotfixMain.Stop()"); }

void LumoManager::RefuseWhileStarting(std::string_view call) const {
  if (!IsStarting()) return;
  throw std::runtime_error("LumoManager." + std::string(call) +
                           " refused: it was called while the entry module is starting (from its load or "
                           "HotfixMain.Start), where it would start the scripts inside their own start");
}

void LumoManager::RequestRestart() {
  RefuseWhileStarting("Restart");
  // Further requests before the end of the frame join the one already waiting.
  if (restartRequested_) return;
  restartRequested_ = true;
  StartRoutine(DeferredRestart());
}

nuvo::Routine LumoManager::DeferredRestart() {
  // The wait lets a script that asked for the restart finish before its environment is disposed
  // of.
  co_await nuvo::EndOfFrame{};
  // Cleared before Restart, so that a throw from it cannot block later requests.
  restartRequested_ = false;
  Restart();
}

void LumoManager::StartHotfix(bool restart) {
  if (luaEnv == nullptr) return;
  // A depth count instead of a flag, so an inner start that ends does not clear the mark of the
  // outer one. The destructor lowers it on every way out.
  struct Starting {
    int& depth;
    explicit Starting(int& d) : depth(d) { ++depth; }
    ~Starting() { --depth; }
  } starting{starting_};
  if (restart) {
    StopHotfix();
    ReloadScript(hotfixMainScriptName);
  } else {
    LoadScript(hotfixMainScriptName);
  }
  // Runs even when the load above failed, since SafeDoString swallows that error; a second error
  // may then be logged.
  SafeDoString("HotfixMain.Start()");
}

nuvo::LuaEnv& LumoManager::CurrentEnv() const {
  if (luaEnv == nullptr) throw std::runtime_error("there is no Lua environment (LumoManager.Init has not run, or it failed)");
  return *luaEnv;
}

// Unlike SafeDoString, this lets Lua errors and a missing environment reach the caller.
void LumoManager::RunChunk(std::string_view chunk) { CurrentEnv().DoString(chunk, "chunk"); }

void LumoManager::InitGameConfig() {
  RunChunk("_G.GAME_ENABLE_UI_LAYER_MANAGER = true");
  if (GameConfig::EnablePatch) {
    RunChunk("_G.ENABLE_PATH = true");
    RunChunk("_G.BY_PATCH_ENTER = true");
  } else {
    RunChunk("_G.ENABLE_PATH = false");
  }
  // The version is pasted in unquoted, so Lua evaluates it as an expression: a text of 12 would
  // set the number 12.
  RunChunk("_G.LOCAL_VERSION =" + GameConfig::GetCsVersion());
}

void LumoManager::Dispose() {
  if (luaEnv == nullptr) return;
  try {
    luaEnv->Dispose();
    // Reached only when disposal succeeded; after a failure luaEnv stays set until InitLuaEnv
    // replaces it. The disposed environment is kept until then as well.
    disposedEnv_ = std::move(luaEnv);
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
}

// ---------------------------------------------------------------- global setters

void LumoManager::CloseWeChatPay() { RunChunk("_G.CLOSE_WECHATPAY = true"); }

// Set through the globals table instead of a chunk, so the text needs no quoting whatever
// characters it holds.
void LumoManager::SetCurVersion(const std::string& version) { CurrentEnv().Global().Set("CUR_APP_VERSION", version); }

void LumoManager::SetPermissionVersion(int version) { RunChunk("_G.PERMISSION_VERSION = " + std::to_string(version)); }

void LumoManager::SetHotUpdateUrl(const std::string& url) { CurrentEnv().Global().Set("HOTUPDATE_DOWNLOAD_URL", url); }

}  // namespace Zel_Framework

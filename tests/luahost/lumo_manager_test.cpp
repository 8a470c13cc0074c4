#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"
#include "luahost_fixture.h"

namespace luahost_test {
namespace {

using nuvo::LogType;

// An entry module that reports each of its steps as an information line.
const std::string kEntry =
    "print('load')\n"
    "HotfixMain = {}\n"
    "function HotfixMain.Start() print('Start') end\n"
    "function HotfixMain.Stop() print('Stop') end\n"
    "return HotfixMain\n";

using LumoManagerTest = LuaHostTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Module names resolve to script names, bundle asset paths and built-in resource paths as the
// loader's rules say; the scripts bundle has its shipped name.
TEST_F(LumoManagerTest, ScriptNamesFollowTheLoaderRules) {
  struct Case {
    const char* module;
    const char* resolved;
    const char* bundlePath;
    const char* builtIn;
  };
  const Case cases[] = {
      {"Lumo.HotfixMain", "Lumo/HotfixMain.lua.txt", "Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt",
       "GameScripts/Lumo/HotfixMain.lua"},
      {"ui.login", "ui/login.lua.txt", "Assets/Resources/GameScripts/ui/login.lua.txt", "GameScripts/ui/login.lua"},
      {"a.lua", "a/lua.lua.txt", "Assets/Resources/GameScripts/a/lua.lua.txt", "GameScripts/a/lua.lua"},
      {"a.b", "a/b.lua.txt", "Assets/Resources/GameScripts/a/b.lua.txt", "GameScripts/a/b.lua"},
      {"a/b", "a/b.lua.txt", "Assets/Resources/GameScripts/a/b.lua.txt", "GameScripts/a/b.lua"},
      {"..x", "//x.lua.txt", "Assets/Resources/GameScripts///x.lua.txt", "GameScripts///x.lua"},
  };
  for (const Case& c : cases) {
    const std::string resolved = LumoManager::ResolveScriptName(c.module);
    EXPECT_EQ(resolved, c.resolved) << c.module;
    EXPECT_EQ(LumoManager::BundleAssetPath(resolved), c.bundlePath) << c.module;
    EXPECT_EQ(LumoManager::BuiltInResourcePath(resolved), c.builtIn) << c.module;
  }
  EXPECT_EQ(LumoManager::LuaScriptsBundleName(), "gamescripts.assetbundle");
}

// Module names reach the require chunks as Lua literals that no character of them can end.
TEST_F(LumoManagerTest, QuotedNamesStayInsideTheLiteral) {
  EXPECT_EQ(LumoManager::QuoteLuaString("Lumo.HotfixMain"), "'Lumo.HotfixMain'");
  EXPECT_EQ(LumoManager::QuoteLuaString("it's"), "'it\\'s'");
  EXPECT_EQ(LumoManager::QuoteLuaString("a\\b\n\r"), "'a\\\\b\\n\\r'");
  EXPECT_EQ(LumoManager::QuoteLuaString(std::string("\x01" "9\0", 3)), "'\\0019\\000'");
  Lumo()->Init();
  for (const std::string& text : std::vector<std::string>{"it's", "') x = 1 --", "a\\'b\n]]\"", std::string("nul\0byte\x7f", 9)})
    EXPECT_EQ(Eval("return " + LumoManager::QuoteLuaString(text)).AsString(), text);
}

// With patching on the entry module comes from the scripts bundle, its requires share the script
// cache (a.b and a/b are one cache entry: one bundle read), and errors name the script file.
TEST_F(LumoManagerTest, PatchingOnLoadsFromTheBundleThroughTheCache) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt",
                     "local first = require('ui.shared')\nlocal second = require('ui/shared')\n" + kEntry},
                    {"ui/shared.lua.txt", "print('shared') return {}"},
                    {"Lumo/Broken.lua.txt", "local x = 1\nerror('broken here')"}});
  AddBuiltInScript("Lumo/HotfixMain.lua.txt", "print('built-in')");
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  EXPECT_EQ(CountInfo("shared"), 2);  // two module names, so two runs of the script
  EXPECT_EQ(CountInfo("built-in"), 0);
  EXPECT_EQ(CountInfo("Start"), 1);
  EXPECT_EQ(Lumo()->BundleScriptReads(), 2u);  // the entry module and ui/shared.lua.txt once
  EXPECT_EQ(Lumo()->BundleLookups(), 1u);
  EXPECT_EQ(Lumo()->CachedScriptCount(), 2u);
  EXPECT_TRUE(Failures().empty());

  // A script error carries the rewritten chunk name.
  Lumo()->SafeDoString("require('Lumo.Broken')");
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "lumo exception : ")) << Failures()[0];
  EXPECT_TRUE(Contains(Failures()[0], "Lumo/Broken.lua.txt:2: broken here")) << Failures()[0];
  EXPECT_TRUE(Contains(Failures()[0], "\n stack traceback:")) << Failures()[0];
}

// With patching off scripts come from the built-in resources, nothing is cached, and a missing
// built-in script makes the require fail with a message naming it.
TEST_F(LumoManagerTest, PatchingOffReadsTheBuiltInResources) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", "print('from bundle')" + kEntry}});
  AddBuiltInScript("Lumo/HotfixMain.lua.txt", "\xEF\xBB\xBFprint('from built-in')\n" + kEntry);
  GameConfig::EnablePatch = false;
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  EXPECT_EQ(CountInfo("from built-in"), 1);
  EXPECT_EQ(CountInfo("from bundle"), 0);
  EXPECT_EQ(Lumo()->CachedScriptCount(), 0u);
  EXPECT_EQ(Lumo()->BundleLookups(), 0u);
  EXPECT_EQ(Lumo()->GetLuaScriptContent("Lumo.HotfixMain").value().substr(0, 22), "print('from built-in')");

  Lumo()->SafeDoString("require('ui.missing')");
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "GameScripts/ui/missing.lua")) << Failures()[0];
  EXPECT_THROW(Lumo()->GetLuaScriptContent("ui.missing"), std::runtime_error);
}

// A script that switches patching off makes the next load of an uncached script take the
// built-in road, while cached scripts are still served from the cache.
TEST_F(LumoManagerTest, ScriptsSwitchingPatchingOffChangeTheNextLoad) {
  AddScriptsBundle({{"m/one.lua.txt", "return 'bundle one'"}, {"m/two.lua.txt", "return 'bundle two'"}});
  AddBuiltInScript("m/two.lua.txt", "return 'built-in two'");
  Lumo()->Init();
  EXPECT_EQ(Eval("return require('m.one')").AsString(), "bundle one");
  Eval("Zel_Framework.GameConfig.EnablePatch = false");
  EXPECT_FALSE(GameConfig::EnablePatch);
  EXPECT_EQ(Eval("return require('m.two')").AsString(), "built-in two");
  EXPECT_EQ(Eval("package.loaded['m.one'] = nil return require('m.one')").AsString(), "bundle one");
}

// The cache lives for one environment generation: after Restart the bundle is looked up and
// every script read again; GetLuaScriptContent shares the cache and an empty name touches nothing.
TEST_F(LumoManagerTest, CacheLastsOneGeneration) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", kEntry}, {"ui/view.lua.txt", "return 1"}});
  Lumo()->Init();
  EXPECT_FALSE(Lumo()->GetLuaScriptContent("").has_value());
  EXPECT_EQ(Lumo()->BundleLookups(), 0u);
  EXPECT_EQ(Lumo()->CachedScriptCount(), 0u);

  Lumo()->StartHotfix(false);
  EXPECT_EQ(Lumo()->GetLuaScriptContent("Lumo.HotfixMain"), kEntry);  // from the cache
  EXPECT_EQ(Lumo()->GetLuaScriptContent("ui.view"), "return 1");
  EXPECT_EQ(Lumo()->GetLuaScriptContent("ui/view"), "return 1");
  EXPECT_EQ(Lumo()->BundleScriptReads(), 2u);
  EXPECT_EQ(Lumo()->BundleLookups(), 1u);
  EXPECT_FALSE(Lumo()->GetLuaScriptContent("ui.absent").has_value());  // read, not cached
  EXPECT_EQ(Lumo()->CachedScriptCount(), 2u);

  Lumo()->Restart();
  EXPECT_EQ(Lumo()->CachedScriptCount(), 0u);
  Lumo()->StartHotfix(false);
  EXPECT_EQ(Lumo()->BundleScriptReads(), 4u);
  EXPECT_EQ(Lumo()->BundleLookups(), 2u);
  EXPECT_TRUE(Failures().empty());
}

// A missing scripts bundle logs "Not fount lua assetbundle" once per attempt and the require
// fails as not found; once the bundle is there the next attempt finds it without a restart.
TEST_F(LumoManagerTest, MissingBundleIsAskedForAgainOnEveryAttempt) {
  Lumo()->Init();
  Lumo()->SafeDoString("require('ui.view')");
  Lumo()->SafeDoString("require('ui.view')");
  EXPECT_EQ(CountInfo("Not fount lua assetbundle"), 2);
  ASSERT_EQ(Failures().size(), 2u);
  EXPECT_TRUE(Contains(Failures()[0], "module 'ui.view' not found")) << Failures()[0];

  AddScriptsBundle({{"ui/view.lua.txt", "VIEW_LOADED = true"}});
  Lumo()->SafeDoString("require('ui.view')");
  EXPECT_EQ(CountInfo("Not fount lua assetbundle"), 2);
  EXPECT_EQ(Failures().size(), 2u);
  EXPECT_TRUE(Global("VIEW_LOADED").Truthy());
}

// Modules come only through the host's loader: Lua files on disk are not searched, whatever
// package.path says.
TEST_F(LumoManagerTest, TheFileSystemIsNotSearchedForModules) {
  dir.WriteFile("stray/ondisk.lua", "STRAY = true return true");
  AddScriptsBundle({});
  Lumo()->Init();
  Env().Global().Set("STRAY_DIR", (dir / "stray").string());
  Lumo()->SafeDoString("package.path = STRAY_DIR .. '/?.lua' require('ondisk')");
  EXPECT_FALSE(Global("STRAY").Truthy());
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "module 'ondisk' not found")) << Failures()[0];
}

// A script from the bundle runs inside the script sandbox: what reaches outside the game is a
// logged script error naming it, and the environment goes on.
TEST_F(LumoManagerTest, BundleScriptsRunInTheSandbox) {
  AddScriptsBundle({{"evil/run.lua.txt", "os.execute('id') EVIL = true"}});
  Lumo()->Init();
  Lumo()->SafeDoString("require('evil.run')");
  EXPECT_FALSE(Global("EVIL").Truthy());
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "evil/run.lua.txt:1: os.execute is not available to scripts")) << Failures()[0];
  Lumo()->SafeDoString("SAFE = os.time() > 0");
  EXPECT_TRUE(Global("SAFE").Truthy());
}

// StartHotfix loads the entry module once per environment and calls Start; StartHotfix(true)
// stops, reloads and starts in the same environment; Restart stops in the old environment and
// leaves a fresh one in which the next StartHotfix loads the module again.
TEST_F(LumoManagerTest, EntryModuleStartsStopsAndRestarts) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", kEntry}});
  const std::size_t before = lines.size();
  Lumo()->StartHotfix(false);  // before Init: nothing, not even a log line
  Lumo()->StopHotfix();
  Lumo()->SafeDoString("error('x')");
  EXPECT_EQ(lines.size(), before);

  const auto steps = [this] {
    std::vector<std::string> out;
    for (const std::string& l : Lines(LogType::Log))
      if (l == "load" || l == "Start" || l == "Stop") out.push_back(l);
    return out;
  };
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  Lumo()->StartHotfix(false);
  EXPECT_EQ(steps(), (std::vector<std::string>{"load", "Start", "Start"}));
  Lumo()->StartHotfix(true);
  EXPECT_EQ(steps(), (std::vector<std::string>{"load", "Start", "Start", "Stop", "load", "Start"}));
  EXPECT_EQ(Lumo()->BundleScriptReads(), 1u);  // the reload was served from the cache

  nuvo::Ref<nuvo::LuaEnv> old(Lumo()->GetLuaEnv());
  Lumo()->Restart();
  EXPECT_FALSE(old);  // disposed of and dropped
  EXPECT_EQ(steps().back(), "Stop");
  EXPECT_TRUE(Global("HotfixMain").IsNil());
  EXPECT_TRUE(Global("GAME_ENABLE_UI_LAYER_MANAGER").Truthy());
  Lumo()->StartHotfix(false);
  EXPECT_EQ(steps(), (std::vector<std::string>{"load", "Start", "Start", "Stop", "load", "Start", "Stop", "load", "Start"}));
  EXPECT_TRUE(Failures().empty());
}

// A failing require of the entry module is logged, and the start call is still made and fails
// too: two error lines.
TEST_F(LumoManagerTest, FailingRequireStillCallsStart) {
  AddScriptsBundle({});
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  const std::vector<std::string> failures = Failures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_TRUE(Contains(failures[0], "module 'Lumo.HotfixMain' not found")) << failures[0];
  EXPECT_TRUE(Contains(failures[1], "HotfixMain")) << failures[1];
}

// A disposal refused because the host still holds a script function is logged; Restart goes on
// with a new environment, and the old one keeps working for its holder.
TEST_F(LumoManagerTest, RefusedDisposalIsLoggedAndRestartGoesOn) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", kEntry}});
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  nuvo::LuaFunction held = Eval("return function() return 'old env' end").AsFunction();
  nuvo::LuaEnv* old = Lumo()->GetLuaEnv();
  Lumo()->Restart();
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "cannot dispose")) << Failures()[0];
  EXPECT_NE(Lumo()->GetLuaEnv(), nullptr);
  EXPECT_NE(Lumo()->GetLuaEnv(), old);
  EXPECT_EQ(held.Call<std::string>(), "old env");
  EXPECT_TRUE(Global("HotfixMain").IsNil());
}

// The configuration globals of every new environment, with patching on and off.
TEST_F(LumoManagerTest, ConfigurationGlobals) {
  for (const bool patch : {true, false}) {
    SCOPED_TRACE(patch ? "patching on" : "patching off");
    GameConfig::EnablePatch = patch;
    Lumo()->Init();
    EXPECT_EQ(Global("GAME_ENABLE_UI_LAYER_MANAGER").GetType(), nuvo::LuaValue::Type::Boolean);
    EXPECT_TRUE(Global("GAME_ENABLE_UI_LAYER_MANAGER").AsBoolean());
    EXPECT_EQ(Global("ENABLE_PATH").GetType(), nuvo::LuaValue::Type::Boolean);
    EXPECT_EQ(Global("ENABLE_PATH").AsBoolean(), patch);
    if (patch)
      EXPECT_TRUE(Global("BY_PATCH_ENTER").AsBoolean());
    else
      EXPECT_TRUE(Global("BY_PATCH_ENTER").IsNil());
    EXPECT_EQ(Global("LOCAL_VERSION").GetType(), nuvo::LuaValue::Type::Integer);
    EXPECT_EQ(Global("LOCAL_VERSION").AsInteger(), 4);
  }
}

// The setters store their values unchanged: texts with quotes, backslashes and line breaks as
// values, numbers as numbers. Without an environment they fail to the caller.
TEST_F(LumoManagerTest, GlobalSetters) {
  EXPECT_THROW(Lumo()->SetCurVersion("1"), std::runtime_error);
  EXPECT_THROW(Lumo()->CloseWeChatPay(), std::runtime_error);
  Lumo()->Init();
  const std::string version = "1.0\"; os.exit() --\\\n'x'";
  const std::string url = "https://u.example/service?q=\"a\"&b=]]";
  Lumo()->SetCurVersion(version);
  Lumo()->SetHotUpdateUrl(url);
  Lumo()->CloseWeChatPay();
  EXPECT_EQ(Global("CUR_APP_VERSION").AsString(), version);
  EXPECT_EQ(Global("HOTUPDATE_DOWNLOAD_URL").AsString(), url);
  EXPECT_TRUE(Global("CLOSE_WECHATPAY").AsBoolean());
  for (const int n : {0, -7, 2147483647, -2147483647 - 1}) {
    Lumo()->SetPermissionVersion(n);
    EXPECT_EQ(Global("PERMISSION_VERSION").GetType(), nuvo::LuaValue::Type::Integer);
    EXPECT_EQ(Global("PERMISSION_VERSION").AsInteger(), n);
  }
}

// ReloadScript and the require it runs keep a module name with quotes inside the literal: the
// odd name is looked up as it is and nothing of it runs as code.
TEST_F(LumoManagerTest, OddModuleNamesCannotInjectCode) {
  AddScriptsBundle({{"it's.lua.txt", "QUOTED = true"}});
  Lumo()->Init();
  Lumo()->ReloadScript("it's");
  EXPECT_TRUE(Global("QUOTED").Truthy());
  Lumo()->ReloadScript("x') INJECTED = true --");
  EXPECT_TRUE(Global("INJECTED").IsNil());
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_TRUE(Contains(Failures()[0], "not found")) << Failures()[0];
}

// Instance finds or creates the one manager on "_LumoManager", kept across scene loads.
TEST_F(LumoManagerTest, InstanceIsTheOneManager) {
  LumoManager* first = LumoManager::Instance();
  EXPECT_EQ(LumoManager::Instance(), first);
  ASSERT_NE(nuvo::GameObject::Find("_LumoManager"), nullptr);
  EXPECT_EQ(nuvo::GameObject::Find("_LumoManager")->GetComponent<LumoManager>(), first);
  EXPECT_EQ(first->GetLuaEnv(), nullptr);
}

}  // namespace
}  // namespace luahost_test

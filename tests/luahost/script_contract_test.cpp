#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/lua/lua_error.h"
#include "luahost_fixture.h"

namespace luahost_test {
namespace {

using ScriptContractTest = LuaHostTest;

// Scripts reach every registered member of LumoManager, LuaBehaviour (with its records) and
// Coroutine_Runner by its documented name, and the manager's private members not at all.
TEST_F(ScriptContractTest, MembersAreReachableByName) {
  AddScriptsBundle({{"ui/view.lua.txt", "return 1"},
                    {"Lumo/HotfixMain.lua.txt", "HotfixMain = {Start = function() STARTED = true end, Stop = function() end}"}});
  Lumo()->Init();
  Eval(R"(
    local lm = Zel_Framework.LumoManager.Instance
    assert(lm == Zel_Framework.LumoManager.Instance)
    lm:SetCurVersion('9.9') assert(CUR_APP_VERSION == '9.9')
    lm:SetHotUpdateUrl('https://u.example') assert(HOTUPDATE_DOWNLOAD_URL == 'https://u.example')
    lm:SetPermissionVersion(3) assert(PERMISSION_VERSION == 3)
    lm:CloseWeChatPay() assert(CLOSE_WECHATPAY == true)
    assert(lm:GetLuaScriptContent('ui.view') == 'return 1')
    assert(lm:GetLuaScriptContent('') == nil)
    local asset = lm:GetLuaScriptTextAsset('ui/view.lua.txt')
    assert(asset.text == 'return 1')
    local bytes, name = lm:CustomLoader('ui.view')
    assert(name == 'ui/view.lua.txt' and #bytes == 8, name)
    lm:SafeDoString('SAFE = 1') assert(SAFE == 1)
    lm:ReloadScript('ui.view') assert(package.loaded['ui.view'] == 1)
    lm:StartHotfix(false) assert(STARTED)
    lm:StopHotfix()
    assert(lm:GetLuaEnv() ~= nil)
    lm:ClearLuaAssetBundle()
    for _, name in ipairs({'Init', 'InitLuaEnv', 'Restart'}) do assert(type(lm[name]) == 'function', name) end
    for _, private in ipairs({'LoadScript', 'ReadLuaFileContent', 'InitGameConfig', 'Dispose', 'LuaAssetBundle'}) do
      assert(not pcall(function() return lm[private] end), private)
    end

    local go = GameObject.Create('Scripted')
    local lb = go:AddComponent('LuaBehaviour')  -- no script: only the template, so Awake fails
    assert(lb:GetLuaObj() == nil) lb:SetLuaObj(5) assert(lb:GetLuaObj() == 5)
    lb.luaScriptPath = 'UI.View' assert(lb.luaScriptPath == 'UI.View')
    lb.luaScript = asset assert(lb.luaScript.text == 'return 1')
    local s = InjectionString() s.name = 'k' s.value = 'v'
    local f = InjectionFloat() f.name = 'n' f.value = 1.5
    local i = Injection() i.name = 'o' i.value = go
    lb.InjectStrings = {s} lb.InjectFloats = {f} lb.injections = {i}
    assert(#lb.InjectStrings == 1 and lb.InjectStrings[1].value == 'v')
    assert(lb.InjectFloats[1].value == 1.5 and lb.injections[1].value == go and lb.injections[1].name == 'o')
    assert(go:GetComponent('LuaBehaviour') == lb)

    RUNNER = go:AddComponent('Coroutine_Runner')
    RUNNER:YieldAndCallback(nil, function() DONE = true end)
  )");
  EXPECT_EQ(Failures().size(), 2u);  // the template-only component's Awake and OnEnable
  Frames(1);
  EXPECT_TRUE(Global("DONE").Truthy());
  EXPECT_THROW(Eval("RUNNER:YieldAndCallback(nil, 'not a function')"), nuvo::LuaError);
}

// A script's restart waits for the end of the frame: the script finishes in its environment, then
// the old one is disposed of (nothing holds it any more) and a new one is ready; asked for twice, it
// happens once.
TEST_F(ScriptContractTest, RestartFromAScriptHappensAtTheEndOfTheFrame) {
  AddScriptsBundle({});
  Lumo()->Init();
  nuvo::LuaEnv* old = Lumo()->GetLuaEnv();
  Lumo()->SafeDoString("local M = Zel_Framework.LumoManager.Instance M:Restart() M:Restart() AFTER = 'old env'");
  EXPECT_EQ(Lumo()->GetLuaEnv(), old);
  EXPECT_EQ(Global("AFTER").AsString(), "old env");
  nuvo::FrameLoop::RunFrame();
  ASSERT_NE(Lumo()->GetLuaEnv(), nullptr);
  EXPECT_NE(Lumo()->GetLuaEnv(), old);
  EXPECT_TRUE(Global("AFTER").IsNil());
  EXPECT_TRUE(Global("GAME_ENABLE_UI_LAYER_MANAGER").Truthy());
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);  // StopHotfix finds no HotfixMain; the disposal is not refused
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(Failures().size(), 1u);  // no second restart
}

// An entry module that starts the scripts again from inside its own start (at its load or in
// HotfixMain.Start) is refused, each call a script error naming it: the start does not recurse.
TEST_F(ScriptContractTest, TheEntryModuleCannotStartItselfAgain) {
  AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", R"(
    local M = Zel_Framework.LumoManager.Instance
    LOADS = (LOADS or 0) + 1
    for _, call in ipairs({"Init", "InitLuaEnv", "Restart"}) do
      local ok, e = pcall(M[call], M)
      REFUSED = (REFUSED or "") .. (ok and "" or e:match("LumoManager%.%a+ refused") .. ";")
    end
    HotfixMain = {Start = function() M:Init() M:StartHotfix(false) end, Stop = function() end})"}});
  Lumo()->Init();
  Lumo()->StartHotfix(false);
  EXPECT_EQ(Global("LOADS").AsInteger(), 1);
  EXPECT_EQ(Global("REFUSED").AsString(), "LumoManager.Init refused;LumoManager.InitLuaEnv refused;LumoManager.Restart refused;");
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("LumoManager.Init refused"), std::string::npos) << failures[0];
  EXPECT_FALSE(Lumo()->IsStarting());
  // Once started, a script may start the entry module again (a reload).
  Lumo()->SafeDoString("Zel_Framework.LumoManager.Instance:StartHotfix(true)");
  EXPECT_EQ(Global("LOADS").AsInteger(), 2);
}

}  // namespace
}  // namespace luahost_test

#pragma once
// Shared fixture of the platform tests: the Lua host (see tests/luahost/luahost_fixture.h), the
// platform's script classes and component types, the real JVM with holdfasts-bridge.jar, and a
// scene object "LoginView" carrying a Lua-scripted component followed by the hub, as in a game scene.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/register_capture.h"
#include "engine/bridge/java_bridge.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/core/scene_loader.h"
#include "platform/platform_bridge.h"
#include "platform/platform_settings.h"
#include "platform/platform_wrapper.h"
#include "platform/register_platform.h"
#include "tests/luahost/luahost_fixture.h"

namespace platform_test {

// A LuaBehaviour script following the CurObj protocol that does nothing.
inline const std::string kQuietView =
    "local View = {}\nView.__index = View\n"
    "function View.new(cname, component) return setmetatable({}, View) end\n"
    "function View:Awake() end function View:Start() end function View:Update() end\n"
    "function View:OnEnable() end function View:OnDisable() end function View:OnDestroy() end\n"
    "CurObj = View\n";

// PLATFORM_WRAPPER with every function noting its call in `calls` ("OnPayCallBack(ok)").
inline const std::string kRecordingWrapper = R"(
calls = {}
local function note(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    calls[#calls + 1] = name .. '(' .. table.concat(parts, ', ') .. ')'
  end
end
PLATFORM_WRAPPER = {}
for _, name in ipairs({'OnGetTokenInfo', 'OnPayCallBack', 'OnAliPayCallback', 'ShareGameCallBack', 'OnCancelLogin',
    'OnIAPEvent', 'BackToForeGround', 'BackKeyDown', 'HuaWeiSignInCallback', 'HuaWeiPayCallback', 'AliSucCallback',
    'AuthOPPOSucCallback', 'AuthYYBSucCallback', 'AuthVIVOSucCallback', 'XiaoMiLoginCallback', 'LookVedioBack'}) do
  PLATFORM_WRAPPER[name] = note(name)
end
)";

class PlatformTest : public luahost_test::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // The Lua host's modules are registered (LuaHostTest); the platform services' come on top.
    const nuvo::ModuleList modules{CaptureModule(), PlatformModule()};
    modules.RegisterDocumentTypes();
    modules.RegisterScriptTypes();
    services.javaClassPath = HOLDFASTS_BINARY_DIR "/app/holdfasts-bridge.jar";
    ApplySettings();
    AddScriptsBundle({{"Lumo/HotfixMain.lua.txt", "HotfixMain = {Start = function() end, Stop = function() end}"},
                      {"UI/QuietView.lua.txt", kQuietView}});
    Lumo()->Init();
  }
  void TearDown() override {
    PlatformWrapper::ins = nullptr;
    PlatformWrapper::Instance = nullptr;
    LuaHostTest::TearDown();
  }

  // Hands the settings' class path and kits' answers to the bridge (at once when the VM runs).
  void ApplySettings() { PlatformBridge::Install(services, context.paths.application); }
  void SetKitAnswer(const std::string& key, const std::string& value) {
    services.kitAnswers[key] = value;
    ApplySettings();
  }

  // A scene object carrying a LuaBehaviour and then a hub; its Start runs on the next frame.
  PlatformWrapper* SpawnHub(const std::string& name = "LoginView") {
    const nlohmann::json prefab = {
        {"name", name},
        {"components", nlohmann::json::array({{{"type", "LuaBehaviour"}, {"luaScriptPath", "UI.QuietView"}},
                                              {{"type", "PlatformWrapper"}}})}};
    std::string error;
    nuvo::GameObject* object = nuvo::SceneLoader::InstantiatePrefab(prefab, nullptr, error);
    EXPECT_NE(object, nullptr) << error;
    return object != nullptr ? object->GetComponent<PlatformWrapper>() : nullptr;
  }
  // The recording PLATFORM_WRAPPER, a started hub, and the global `hub` scripts call it through.
  PlatformWrapper* StartedHub() {
    Eval(kRecordingWrapper);
    PlatformWrapper* hub = SpawnHub();
    Frames(1);
    Eval("hub = PlatformWrapper.ins");
    return hub;
  }

  // The `calls` the recording PLATFORM_WRAPPER noted.
  std::vector<std::string> ScriptCalls() {
    std::vector<std::string> out;
    const nuvo::LuaTable calls = Global("calls").AsTable();
    for (std::size_t i = 1; i <= calls.Length(); ++i) out.push_back(calls.RawGet(static_cast<int>(i)).AsString());
    return out;
  }
  // Every call the desktop kits recorded, one a line: "UmengAPI.pay(double 12.5, double 125.0, int 3)".
  static std::vector<std::string> KitCalls() {
    std::vector<std::string> out;
    std::istringstream lines(nuvo::JavaBridge::CallText(PlatformBridge::kDesktopKits, "recordedCalls").value_or(""));
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }

  // Runs frames until `done` holds (kit answers come from a Java thread; HTTP from a server
  // thread); false after 10 seconds of wall time.
  static bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      nuvo::FrameLoop::RunFrame();
    }
    return true;
  }
  bool ScriptCallsReach(std::size_t count) {
    return FramesUntil([&] { return ScriptCalls().size() >= count; });
  }

  // The platform services' settings, installed for the test (the hub's AppId, AppSecret and token
  // endpoint read them).
  PlatformSettings services;
  PlatformSettings::Use useServices{services};
};

}  // namespace platform_test

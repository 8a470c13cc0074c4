// The hub: binding PLATFORM_WRAPPER once at start, native messages from Java threads forwarded on
// the main thread, ins/Instance across hubs, the pause hook, the login event.

#include <thread>

#include "engine/bridge/java_vm.h"
#include "engine/core/application.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/native_messages.h"
#include "engine/core/pause_schedule.h"
#include "engine/core/time.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using PlatformWrapperTest = PlatformTest;

// The kits answer from their own Java thread; the answers reach the bound functions on the main
// thread in the frame after they were queued, texts unchanged (Chinese text and an emoji too).
TEST_F(PlatformWrapperTest, KitAnswersFromAJavaThreadReachTheBoundFunctions) {
  StartedHub();
  SetKitAnswer("user_info", "{\"nick\":\"玩家😀\"}");
  SetKitAnswer("pay_result", "支付成功");
  SetKitAnswer("advert_result", "watched");
  Eval("hub:OppoLogin() hub:Pay('order') hub:OpenVedioAdv() hub:ShareWebUrl('u', 't', 'd', 1)");
  ASSERT_TRUE(ScriptCallsReach(4));
  EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"AuthOPPOSucCallback({\"nick\":\"玩家😀\"})",
                                                     "OnPayCallBack(支付成功)", "LookVedioBack(watched)",
                                                     "ShareGameCallBack(success)"}));
  EXPECT_TRUE(Failures().empty());
}

// Every entry point forwards its texts unchanged, in order, to its function.
TEST_F(PlatformWrapperTest, EntryPointsForwardToTheirFunctions) {
  StartedHub();
  Eval("hub:GetTokenFromServer('cancel') hub:GetOppoUserInfo('o') hub:GetAliUserInfo('a') hub:GetHuaWeiToken('h')"
       " hub:GetYYBInfo('y') hub:GetVIVOUserInfo('v') hub:XiaoMiLoginBack('x') hub:PayResultCallBack('p')"
       " hub:AliPayResultCallback('ap') hub:GetHuaWeiPayResult('hp') hub:ShareSuccCallBack('s')"
       " hub:LookVedioBack('l') hub:BackKeyDown() hub:IapProcess('r', 'item') hub:OnPurchaseSucc('r', 'item')");
  EXPECT_EQ(ScriptCalls(),
            (std::vector<std::string>{"OnCancelLogin()", "AuthOPPOSucCallback(o)", "AliSucCallback(a)",
                                      "HuaWeiSignInCallback(h)", "AuthYYBSucCallback(y)", "AuthVIVOSucCallback(v)",
                                      "XiaoMiLoginCallback(x)", "OnPayCallBack(p)", "OnAliPayCallback(ap)",
                                      "HuaWeiPayCallback(hp)", "ShareGameCallBack(s)", "LookVedioBack(l)",
                                      "BackKeyDown()", "OnIAPEvent(r, item)", "OnIAPEvent(r, item)"}));
}

// The sample game's callbacks (content/) print no token or payload of a channel's answer, and take
// the nil of a field the token answer lacked.
TEST_F(PlatformWrapperTest, TheSampleGamesCallbacksPrintNoTokens) {
  Eval(holdfasts::test::ReadFileText(HOLDFASTS_SOURCE_DIR "/content/GameScripts/Platform/Callbacks.lua.txt"));
  SpawnHub();
  Frames(1);
  Eval("hub = PlatformWrapper.ins");
  const std::string token = "VENDOR-TOKEN-7f3a";
  for (const char* entry : {"GetHuaWeiToken", "GetOppoUserInfo", "GetAliUserInfo", "GetYYBInfo", "GetVIVOUserInfo",
                            "XiaoMiLoginBack", "PayResultCallBack", "ShareSuccCallBack"})
    Eval(std::string("hub:") + entry + "('{\"accessToken\":\"" + token + "\"}')");
  Eval("hub:IapProcess('" + token + "', 'item')");
  Eval("PLATFORM_WRAPPER.OnGetTokenInfo('oid', '" + token + "', nil) PLATFORM_WRAPPER.OnGetTokenInfo(nil, nil, nil)");
  EXPECT_TRUE(Failures().empty());
  EXPECT_EQ(CountInfo("Platform: HuaWeiSignInCallback (35 bytes)"), 1);
  EXPECT_EQ(CountInfo("WeChat login: open id oid"), 1);
  EXPECT_EQ(CountInfo("WeChat login failed: nil"), 1);
  for (const auto& [type, line] : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

// A message for a function the scripts did not define is dropped without a line; the next one is
// delivered. Messages from a thread keep their order. A message for a missing object or method
// is a warning and dropped.
TEST_F(PlatformWrapperTest, UndefinedFunctionDropsItsMessageAndTheNextIsDelivered) {
  Eval(kRecordingWrapper);
  Eval("PLATFORM_WRAPPER.OnPayCallBack = nil PLATFORM_WRAPPER.ShareGameCallBack = 'not a function'");
  SpawnHub();
  Frames(1);
  std::thread sender([] {
    nuvo::NativeMessages::SendMessage("LoginView", "PayResultCallBack", "lost");
    nuvo::NativeMessages::SendMessage("LoginView", "ShareSuccCallBack", "lost too");
    nuvo::NativeMessages::SendMessage("LoginView", "LookVedioBack", "first");
    nuvo::NativeMessages::SendMessage("LoginView", "BackKeyDown", "");
    nuvo::NativeMessages::SendMessage("Nobody", "LookVedioBack", "x");
    nuvo::NativeMessages::SendMessage("LoginView", "NoSuchMethod", "x");
  });
  sender.join();
  const std::size_t warnings = Lines(nuvo::LogType::Warning).size();
  Frames(1);
  EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"LookVedioBack(first)", "BackKeyDown()"}));
  EXPECT_EQ(Lines(nuvo::LogType::Warning).size(), warnings + 2);
  EXPECT_TRUE(Failures().empty());
}

// The hub keeps the functions found when it started: a later assignment is not seen.
TEST_F(PlatformWrapperTest, RebindingAfterStartHasNoEffect) {
  StartedHub();
  Eval("PLATFORM_WRAPPER.BackKeyDown = function() calls[#calls + 1] = 'replacement' end");
  nuvo::NativeMessages::SendMessage("LoginView", "BackKeyDown", "");
  Frames(1);
  EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"BackKeyDown()"}));
  // Scripts can read what the hub bound, and an unbound field reads nil.
  EXPECT_TRUE(Eval("return hub._onBackKeyDownCallBack ~= PLATFORM_WRAPPER.BackKeyDown").AsBoolean());
  EXPECT_TRUE(Eval("return hub._tokenInfoCallBack == PLATFORM_WRAPPER.OnGetTokenInfo").AsBoolean());
}

// Instance follows the newest hub from its creation, ins from its start; without a Lua-scripted
// component before it, a hub binds nothing and drops every message.
TEST_F(PlatformWrapperTest, InstanceAndInsAcrossTwoHubs) {
  Eval(kRecordingWrapper);
  PlatformWrapper* first = SpawnHub("First");
  EXPECT_EQ(PlatformWrapper::Instance.Get(), first);
  EXPECT_EQ(PlatformWrapper::ins.Get(), nullptr);
  Frames(1);
  EXPECT_EQ(PlatformWrapper::ins.Get(), first);
  PlatformWrapper* second = SpawnHub("Second");
  EXPECT_TRUE(Eval("return PlatformWrapper.Instance ~= PlatformWrapper.ins").AsBoolean());
  EXPECT_EQ(PlatformWrapper::Instance.Get(), second);
  EXPECT_EQ(PlatformWrapper::ins.Get(), first);
  Frames(1);
  EXPECT_EQ(PlatformWrapper::ins.Get(), second);
  // Both are script-writable.
  Eval("PlatformWrapper.ins = nil");
  EXPECT_EQ(PlatformWrapper::ins.Get(), nullptr);

  LuaBehaviour::luaEnv = nullptr;
  nuvo::GameObject* bare = nuvo::GameObject::Create("Bare");
  bare->AddComponent<PlatformWrapper>();
  Frames(1);
  bare->GetComponent<PlatformWrapper>()->LookVedioBack("dropped");
  EXPECT_TRUE(ScriptCalls().empty());
}

// Pausing calls BackToForeGround(true), resuming BackToForeGround(false); a headless run drives it
// by frame numbers; scripts may run the hook by hand.
TEST_F(PlatformWrapperTest, PauseHookFollowsTheApplication) {
  StartedHub();
  std::vector<nuvo::PauseSchedule::Span> spans;
  std::string error;
  ASSERT_TRUE(nuvo::PauseSchedule::Parse("4-6", spans, error)) << error;
  const int hook = nuvo::PauseSchedule::Install(spans);
  std::vector<std::int64_t> frames;
  while (nuvo::Time::FrameCount() < 8) {
    const std::size_t before = ScriptCalls().size();
    Frames(1);
    if (ScriptCalls().size() != before) frames.push_back(nuvo::Time::FrameCount());
  }
  nuvo::FrameHooks::Remove(hook);
  EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"BackToForeGround(true)", "BackToForeGround(false)"}));
  EXPECT_EQ(frames, (std::vector<std::int64_t>{4, 6}));
  Eval("hub:OnApplicationPause(true)");
  EXPECT_EQ(ScriptCalls().back(), "BackToForeGround(true)");
  EXPECT_FALSE(nuvo::PauseSchedule::Parse("6-4", spans, error));
  EXPECT_FALSE(nuvo::PauseSchedule::Parse("1-3,2-5", spans, error));
  EXPECT_FALSE(nuvo::PauseSchedule::Parse("x", spans, error));
}

// The login event: scripts add listeners and raise it; the host never does.
TEST_F(PlatformWrapperTest, LoginEventIsTheScriptsOwn) {
  StartedHub();
  Eval("raised = 0 hub:GetLoginInvoke():AddListener(function() raised = raised + 1 end)");
  Frames(2);
  EXPECT_EQ(Global("raised").AsInteger(), 0);
  Eval("hub:GetLoginInvoke():Invoke() hub._loginEvent:Invoke()");
  EXPECT_EQ(Global("raised").AsInteger(), 2);
}

// A scene whose scripts never reach the bridge starts no JVM: it is made by the first call.
TEST_F(PlatformWrapperTest, TheJvmStartsOnTheFirstBridgeCall) {
  StartedHub();
  Eval("hub:BackKeyDown() hub:LookVedioBack('x')");
  Frames(3);
  EXPECT_FALSE(nuvo::JavaVm::IsCreated());
  Eval("hub:OppoQuit()");
  EXPECT_TRUE(nuvo::JavaVm::IsCreated());
}

}  // namespace
}  // namespace platform_test

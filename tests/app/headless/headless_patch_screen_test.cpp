#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/headless/answer_policy.h"
#include "app/headless/headless_patch_screen.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "launcher/patch_screen.h"
#include "launcher/startup_dialog.h"
#include "tests/launcher/builtin_scene_fixture.h"

namespace holdfasts {
namespace {

using nuvo::GameObject;

// The --answer texts that are accepted and the policy each gives, and texts that are refused.
TEST(AnswerPolicyTest, ParsesAndRefuses) {
  struct Case {
    const char* text;
    AnswerPolicy::Kind kind;
    int okCount;
  };
  for (const Case& c : {Case{"cancel", AnswerPolicy::Kind::Cancel, 0}, Case{"ok", AnswerPolicy::Kind::Ok, 0},
                        Case{"ok:0", AnswerPolicy::Kind::OkThenCancel, 0},
                        Case{"ok:12", AnswerPolicy::Kind::OkThenCancel, 12},
                        Case{"pointer", AnswerPolicy::Kind::Pointer, 0}}) {
    AnswerPolicy policy;
    EXPECT_EQ(ParseAnswerPolicy(c.text, policy), "") << c.text;
    EXPECT_EQ(policy.kind, c.kind) << c.text;
    EXPECT_EQ(policy.okCount, c.okCount) << c.text;
    EXPECT_EQ(AnswerPolicyText(policy), c.text);
  }
  for (const char* bad : {"", "OK", "yes", "ok:", "ok:-1", "ok:+2", "ok:2x", "ok: 2", "ok:99999999999", "cancel:1"}) {
    AnswerPolicy policy{AnswerPolicy::Kind::Ok, 7};
    const std::string error = ParseAnswerPolicy(bad, policy);
    EXPECT_NE(error.find("use cancel, ok, ok:N (N a whole number, 0 or more) or pointer"), std::string::npos) << bad;
    EXPECT_EQ(policy.kind, AnswerPolicy::Kind::Ok) << bad;
    EXPECT_EQ(policy.okCount, 7) << bad;
  }
}

// The patch screen model as a launcher writes it, begun with the captions of the shipped scene
// "Launch"; the test plays the launcher's part and reads what the headless screen printed.
class HeadlessPatchScreenTest : public testing::BuiltinSceneTest {
 protected:
  void SetUp() override {
    BuiltinSceneTest::SetUp();
    ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Launch"));
    Begin();
  }

  // What a launcher does when it binds the scene's patch screen.
  void Begin() {
    GameObject* launch = GameObject::Find("Launch");
    model.Begin(launch->FindChild("LoadingDesc")->GetComponent<nuvo::Text>()->GetText(),
                launch->FindChild("LoadingBar")->GetComponent<nuvo::Slider>()->Value(),
                launch->FindChild("LoadingPercent")->GetComponent<nuvo::Text>()->GetText());
  }
  // What the launcher's SetLoadDesc and progress setters do.
  void SetLoadDesc(const std::string& text) { model.SetDescription(text); }
  void SetProgress(float value) { model.SetProgress(value, std::to_string(static_cast<int>(value * 100)) + "%"); }
  // A failure dialog as the launcher shows it; its actions are recorded.
  void ShowFailure(const std::string& message) {
    model.ShowDialog(StartupDialog::VersionCheckFailed,
                     {"提示", message, {{"取消", DialogAnswer::Quit}, {"确定", DialogAnswer::Confirm}}},
                     [this](std::size_t i) { actions.push_back(i == 0 ? "QuitGame" : "Retry"); });
  }
  // The printed text since the last call.
  std::string Printed() {
    std::string text = out.str();
    out.str({});
    return text;
  }

  PatchScreen model;
  std::vector<std::string> actions;
  std::ostringstream out;
};

// Label changes print the description and a text bar with the percentage, each only when it changes;
// a per-frame rewrite of the same percentage prints nothing.
TEST_F(HeadlessPatchScreenTest, PrintsLabelChangesOnlyOnChange) {
  HeadlessPatchScreen screen(model, out, AnswerPolicy{});
  screen.Tick();
  EXPECT_EQ(Printed(), "正在启动\n[....................] 0%\n");
  screen.Tick();
  EXPECT_EQ(Printed(), "");

  SetLoadDesc("获取版本文件");
  screen.Tick();
  EXPECT_EQ(Printed(), "获取版本文件\n");
  SetProgress(0.37f);
  screen.Tick();
  EXPECT_EQ(Printed(), "[#######.............] 37%\n");
  SetProgress(0.37f);
  screen.Tick();
  EXPECT_EQ(Printed(), "");
  SetProgress(0.999f);
  screen.Tick();
  EXPECT_EQ(Printed(), "[###################.] 99%\n");
  SetLoadDesc("加载资源文件");
  SetProgress(1.0f);
  screen.Tick();
  EXPECT_EQ(Printed(), "加载资源文件\n[####################] 100%\n");
}

// Phases that begin and end within one frame (a patch list compared at once) are printed all the
// same, in order; a new launcher's first description is printed even when it repeats the last one.
TEST_F(HeadlessPatchScreenTest, PrintsEveryDescriptionOfAFrameInOrder) {
  HeadlessPatchScreen screen(model, out, AnswerPolicy{});
  screen.Tick();
  Printed();
  SetLoadDesc("获取版本文件");
  SetLoadDesc("获取补丁列表");
  SetLoadDesc("更新资源文件");
  SetProgress(0.5f);
  screen.Tick();
  EXPECT_EQ(Printed(), "获取版本文件\n获取补丁列表\n更新资源文件\n[##########..........] 50%\n");
  SetLoadDesc("加载资源文件");
  model.Begin("加载资源文件", 0, "0%");
  SetLoadDesc("获取版本文件");
  screen.Tick();
  EXPECT_EQ(Printed(), "加载资源文件\n加载资源文件\n获取版本文件\n[....................] 0%\n");
}

// On a terminal the bar is redrawn in place on its own line; a description or a dialog starts on a
// new line after it, and so does whatever follows the screen once it is detached.
TEST_F(HeadlessPatchScreenTest, RedrawsTheBarInPlaceOnATerminal) {
  HeadlessPatchScreen screen(model, out, AnswerPolicy{});
  screen.SetRedrawInPlace(true);
  screen.Tick();
  EXPECT_EQ(Printed(), "正在启动\n\r[....................] 0%\x1b[K");
  SetProgress(0.5f);
  screen.Tick();
  EXPECT_EQ(Printed(), "\r[##########..........] 50%\x1b[K");
  SetLoadDesc("加载资源文件");
  screen.Tick();
  EXPECT_EQ(Printed(), "\n加载资源文件\n\r[....................] 0%\x1b[K");
  SetProgress(1.0f);
  screen.Tick();
  ShowFailure("获取版本文件失败，请检查网络后重试~");
  screen.Tick();
  EXPECT_TRUE(Printed().starts_with("\r[####################] 100%\x1b[K\n== 提示 ==\n"));
  SetProgress(0.25f);
  screen.Tick();
  Printed();
  screen.Detach();
  EXPECT_EQ(Printed(), "\n");
}

// Each policy answers by pressing the captioned button, so the launcher's own action runs and the
// dialog closes: cancel presses 取消, ok presses 确定, ok:N presses 确定 N times and then 取消.
TEST_F(HeadlessPatchScreenTest, PoliciesAnswerThroughTheButtons) {
  struct Case {
    const char* policy;
    std::vector<std::string> actions;
  };
  for (const Case& c : {Case{"cancel", {"QuitGame", "QuitGame", "QuitGame"}},
                        Case{"ok", {"Retry", "Retry", "Retry"}},
                        Case{"ok:2", {"Retry", "Retry", "QuitGame"}},
                        Case{"ok:0", {"QuitGame", "QuitGame", "QuitGame"}}}) {
    AnswerPolicy policy;
    ASSERT_EQ(ParseAnswerPolicy(c.policy, policy), "");
    HeadlessPatchScreen screen(model, out, policy);
    screen.Tick();
    Printed();
    actions.clear();
    for (int i = 0; i < 3; ++i) {
      ShowFailure("获取版本文件失败，请检查网络后重试~");
      screen.Tick();
      EXPECT_FALSE(model.ShownDialog()) << c.policy;
    }
    EXPECT_EQ(actions, c.actions) << c.policy;
  }
}

// A shown dialog prints its title, message (line breaks kept) and buttons, then the answer; a
// one-button dialog gets its only button whatever the policy.
TEST_F(HeadlessPatchScreenTest, PrintsTheDialogAndItsAnswer) {
  HeadlessPatchScreen screen(model, out, AnswerPolicy{AnswerPolicy::Kind::Ok, 0});
  screen.Tick();
  Printed();
  ShowFailure("本次更新文件约为1.50MB,点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。");
  screen.Tick();
  EXPECT_EQ(Printed(),
            "== 提示 ==\n"
            "本次更新文件约为1.50MB,点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。\n"
            "buttons:  [1] 取消  [2] 确定\n"
            "answer: 确定\n");
  EXPECT_EQ(actions, (std::vector<std::string>{"Retry"}));

  AnswerPolicy cancel;
  HeadlessPatchScreen cancelling(model, out, cancel);
  bool pressed = false;
  model.ShowDialog(StartupDialog::ScriptsBundleMissing, {"通知", "只有一个按钮", {{"知道了", DialogAnswer::Quit}}},
                   [&](std::size_t) { pressed = true; });
  cancelling.Tick();
  EXPECT_TRUE(pressed);
  EXPECT_NE(Printed().find("buttons:  [1] 知道了\nanswer: 知道了\n"), std::string::npos);
}

// At a prompt, a wrong entry asks again; a number or a caption presses that button; the end of
// input answers 取消.
TEST_F(HeadlessPatchScreenTest, PromptReadsTheChoice) {
  std::istringstream in("7\n 2 \n确定\n");
  HeadlessPatchScreen screen(model, out, in);
  screen.Tick();
  Printed();
  ShowFailure("获取补丁文件失败，请检查网络后重试~");
  screen.Tick();
  EXPECT_NE(Printed().find("no such button\npress 1-2"), std::string::npos);
  ShowFailure("获取补丁文件失败，请检查网络后重试~");
  screen.Tick();
  ShowFailure("获取补丁文件失败，请检查网络后重试~");
  screen.Tick();
  EXPECT_EQ(actions, (std::vector<std::string>{"Retry", "Retry", "QuitGame"}));
}

// Attached to the frame loop, the screen looks at the end of each frame, prints only changes, and
// prints the whole first screen again when a new launcher takes the screen over; detached it prints
// nothing.
TEST_F(HeadlessPatchScreenTest, PollsEachFrameAndStartsOverWithANewLauncher) {
  HeadlessPatchScreen screen(model, out, AnswerPolicy{});
  screen.Attach();
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(Printed(), "正在启动\n[....................] 0%\n");
  nuvo::FrameLoop::RunFrame();
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(Printed(), "");
  Begin();
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(Printed(), "正在启动\n[....................] 0%\n");
  screen.Detach();
  SetLoadDesc("获取补丁列表");
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(Printed(), "");
}

}  // namespace
}  // namespace holdfasts

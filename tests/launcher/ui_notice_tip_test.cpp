#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "launcher/ui_notice_tip.h"
#include "tests/launcher/builtin_scene_fixture.h"

namespace {

using nuvo::GameObject;

// The notice dialog of the shipped scene "Launch", with helpers to read its controls.
class UINoticeTipTest : public holdfasts::testing::BuiltinSceneTest {
 protected:
  void SetUp() override {
    BuiltinSceneTest::SetUp();
    ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Launch"));
    dialog = GameObject::Find("Launch")->FindChild("UINoticeTip");
    ASSERT_NE(dialog, nullptr);
    tip = dialog->GetComponent<UINoticeTip>();
    ASSERT_NE(tip, nullptr);
  }

  std::string TextAt(const char* path) const { return dialog->FindDescendant(path)->GetComponent<nuvo::Text>()->GetText(); }
  nuvo::Button* ButtonIn(const char* slot) const {
    return dialog->FindDescendant(std::string("ContentRoot/") + slot + "/Button")->GetComponent<nuvo::Button>();
  }
  std::string Caption(const char* slot) const { return TextAt((std::string("ContentRoot/") + slot + "/Button/text").c_str()); }
  bool SlotActive(const char* slot) const { return dialog->FindDescendant(std::string("ContentRoot/") + slot)->ActiveSelf(); }
  std::vector<bool> Slots() const { return {SlotActive("ButtonOne"), SlotActive("ButtonTwo"), SlotActive("ButtonThree")}; }

  GameObject* dialog = nullptr;
  UINoticeTip* tip = nullptr;
};

// The dialog starts hidden; a two-button show binds its controls on first activation, shows slots one
// and three with the captions and texts given, and "确定" runs its action and then hides the dialog.
TEST_F(UINoticeTipTest, TwoButtonShowAndRetry) {
  EXPECT_FALSE(dialog->ActiveSelf());
  std::vector<std::string> calls;
  tip->ShowTwoBtnTip("提示", "获取版本文件失败，请检查网络后重试~", "取消", "确定",
                     [&] { calls.push_back("quit"); }, [&] { calls.push_back("retry"); });
  EXPECT_TRUE(dialog->ActiveSelf());
  EXPECT_EQ(TextAt("BgRoot/BgParent/WinTitle"), "提示");
  EXPECT_EQ(TextAt("ContentRoot/NoticeInfo"), "获取版本文件失败，请检查网络后重试~");
  EXPECT_EQ(Slots(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Caption("ButtonOne"), "取消");
  EXPECT_EQ(Caption("ButtonThree"), "确定");
  EXPECT_EQ(ButtonIn("ButtonOne")->onClick.ListenerCount(), 1u);
  EXPECT_EQ(ButtonIn("ButtonTwo")->onClick.ListenerCount(), 0u);
  EXPECT_EQ(ButtonIn("ButtonThree")->onClick.ListenerCount(), 1u);

  EXPECT_TRUE(ButtonIn("ButtonThree")->Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"retry"}));
  EXPECT_FALSE(dialog->ActiveSelf());
  EXPECT_EQ(ErrorLines(), 0);
}

// One button uses slot two; a later two-button show hides slot two again; the three-button show
// binds each action to its own button in order.
TEST_F(UINoticeTipTest, OneTwoAndThreeButtonModes) {
  int pressed = 0;
  tip->ShowOneBtnTip("提示", "只有一个按钮", "知道了", [&] { pressed = 2; });
  EXPECT_EQ(Slots(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Caption("ButtonTwo"), "知道了");
  EXPECT_TRUE(ButtonIn("ButtonTwo")->Click());
  EXPECT_EQ(pressed, 2);
  EXPECT_FALSE(dialog->ActiveSelf());

  tip->ShowOneBtnTip("提示", "再来一次", "知道了", {});
  tip->ShowTwoBtnTip("提示", "两个按钮", "取消", "确定", {}, {});
  EXPECT_EQ(Slots(), (std::vector<bool>{true, false, true}));

  const char* slots[] = {"ButtonOne", "ButtonTwo", "ButtonThree"};
  for (int which = 0; which < 3; ++which) {
    std::vector<int> calls;
    tip->ShowThreeBtnTip("标题", "三个按钮", "一", "二", "三", [&] { calls.push_back(1); },
                         [&] { calls.push_back(2); }, [&] { calls.push_back(3); });
    EXPECT_EQ(Slots(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Caption("ButtonOne"), "一");
    EXPECT_EQ(Caption("ButtonTwo"), "二");
    EXPECT_EQ(Caption("ButtonThree"), "三");
    EXPECT_TRUE(ButtonIn(slots[which])->Click());
    EXPECT_EQ(calls, (std::vector<int>{which + 1})) << slots[which];
    EXPECT_FALSE(dialog->ActiveSelf());
  }
}

// A show while the dialog is shown replaces the texts and the listeners: the earlier actions can no
// longer run, and each button carries exactly one listener.
TEST_F(UINoticeTipTest, ShowReplacesEarlierShow) {
  std::vector<std::string> calls;
  tip->ShowThreeBtnTip("一", "first", "a", "b", "c", [&] { calls.push_back("a"); }, [&] { calls.push_back("b"); },
                       [&] { calls.push_back("c"); });
  tip->ShowTwoBtnTip("二", "second", "取消", "确定", [&] { calls.push_back("quit"); }, [&] { calls.push_back("retry"); });
  EXPECT_EQ(TextAt("ContentRoot/NoticeInfo"), "second");
  EXPECT_EQ(ButtonIn("ButtonTwo")->onClick.ListenerCount(), 0u);
  EXPECT_FALSE(ButtonIn("ButtonTwo")->Click());  // its slot is hidden
  EXPECT_EQ(ButtonIn("ButtonOne")->onClick.ListenerCount(), 1u);
  EXPECT_EQ(ButtonIn("ButtonThree")->onClick.ListenerCount(), 1u);
  ButtonIn("ButtonOne")->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"quit"}));
}

// An empty action only closes; the close comes after the action, so an action that shows the dialog
// again ends with the dialog hidden; HideTip keeps texts and listeners for the next show.
TEST_F(UINoticeTipTest, CloseComesAfterTheAction) {
  tip->ShowOneBtnTip("提示", "空回调", "确定", {});
  ButtonIn("ButtonTwo")->Click();
  EXPECT_FALSE(dialog->ActiveSelf());

  bool shownDuringAction = false;
  tip->ShowTwoBtnTip("提示", "外层", "取消", "确定", {}, [&] {
    shownDuringAction = dialog->ActiveSelf();
    tip->ShowOneBtnTip("提示", "内层", "确定", {});
  });
  ButtonIn("ButtonThree")->Click();
  EXPECT_TRUE(shownDuringAction);
  EXPECT_FALSE(dialog->ActiveSelf());
  EXPECT_EQ(TextAt("ContentRoot/NoticeInfo"), "内层");

  tip->ShowTwoBtnTip("提示", "留下", "取消", "确定", {}, {});
  tip->HideTip();
  EXPECT_FALSE(dialog->ActiveSelf());
  EXPECT_EQ(TextAt("ContentRoot/NoticeInfo"), "留下");
  EXPECT_EQ(ButtonIn("ButtonThree")->onClick.ListenerCount(), 1u);
}

// A dialog whose subtree lacks its controls logs what is missing and shows without crashing.
TEST_F(UINoticeTipTest, MissingControlsAreReportedNotFatal) {
  auto* bare = GameObject::Create("Bare")->AddComponent<UINoticeTip>();
  EXPECT_EQ(ErrorLines(), 8);
  bare->ShowTwoBtnTip("提示", "没有控件", "取消", "确定", {}, {});
  bare->ShowThreeBtnTip("提示", "没有控件", "1", "2", "3", {}, {}, {});
  EXPECT_TRUE(bare->GetGameObject()->ActiveSelf());
  EXPECT_EQ(ErrorLines(), 8);
}

}  // namespace

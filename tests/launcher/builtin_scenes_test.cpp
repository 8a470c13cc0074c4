#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "launcher/splash_scene.h"
#include "launcher/ui_notice_tip.h"
#include "tests/launcher/builtin_scene_fixture.h"

namespace {

using nuvo::GameObject;
using nuvo::SceneManager;

class BuiltinScenesTest : public holdfasts::testing::BuiltinSceneTest {};

// Every built-in scene loads from its document without an error line.
TEST_F(BuiltinScenesTest, EverySceneLoads) {
  for (const char* name : {"SplashScene", "Launch", "LogInScene"}) {
    EXPECT_TRUE(SceneManager::Get().LoadSceneNow(name)) << name;
    EXPECT_EQ(SceneManager::Get().ActiveScene().Name(), name);
  }
  EXPECT_EQ(ErrorLines(), 0);
}

// The scenes carry what their components look up: the splash's player on "RawImage", the launcher's
// four patch-screen children, and the dialog's eight controls (a first show binds them all).
TEST_F(BuiltinScenesTest, ScenesCarryWhatTheirComponentsNeed) {
  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("SplashScene"));
  GameObject* splash = GameObject::Find("SplashScene");
  EXPECT_NE(splash->GetComponent<SplashScene>(), nullptr);
  EXPECT_NE(splash->FindChild("RawImage")->GetComponent<nuvo::RawImage>(), nullptr);
  EXPECT_NE(splash->FindChild("RawImage")->GetComponent<nuvo::VideoPlayer>(), nullptr);

  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("Launch"));
  GameObject* launch = GameObject::Find("Launch");
  EXPECT_NE(launch->GetComponent<holdfasts::testing::StubLaunch>(), nullptr);
  EXPECT_NE(launch->FindChild("LoadingBar")->GetComponent<nuvo::Slider>(), nullptr);
  EXPECT_NE(launch->FindChild("LoadingPercent")->GetComponent<nuvo::Text>(), nullptr);
  EXPECT_NE(launch->FindChild("LoadingDesc")->GetComponent<nuvo::Text>(), nullptr);
  auto* tip = launch->FindChild("UINoticeTip")->GetComponent<UINoticeTip>();
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(tip->GetGameObject()->ActiveSelf());
  tip->ShowThreeBtnTip("提示", "检查", "1", "2", "3", {}, {}, {});
  EXPECT_EQ(ErrorLines(), 0);

  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("LogInScene"));
  EXPECT_NE(GameObject::Find("LogInScene/Title")->GetComponent<nuvo::Text>(), nullptr);
  auto* view = GameObject::Find("LoginView")->GetComponent<holdfasts::testing::StubLuaBehaviour>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->luaScriptPath, "UI.LoginView");
}

// A bad clip length in a document is refused with a clear error and the scene is not loaded.
TEST_F(BuiltinScenesTest, BadClipLengthIsRefused) {
  scenes["BadSplash"] = R"({"objects":[{"name":"V","components":[{"type":"VideoPlayer","clipLength":-1}]}]})";
  EXPECT_FALSE(SceneManager::Get().LoadSceneNow("BadSplash"));
  ASSERT_EQ(ErrorLines(), 1);
  EXPECT_NE(lines.back().second.find("clipLength"), std::string::npos);
}

}  // namespace

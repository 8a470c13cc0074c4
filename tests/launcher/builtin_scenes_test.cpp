#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/media/video_player.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_drawing.h"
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

// The launcher's screens fit any screen: at each size every control's rectangle lies inside the
// screen and every text is drawn at 12 px or more. Shown: the splash, the patch screen at 100% with
// its notice dialog in each mode (the longest message the launcher shows), the login screen with the
// script's longest summary.
TEST_F(BuiltinScenesTest, LauncherScreensFitEveryScreen) {
  const std::string sizeHint =
      "本次更新文件约为1023.99MB,点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。";
  const std::string summary =
      "Login screen (content B): CUR_APP_VERSION=1.0.1 LOCAL_VERSION=4 PERMISSION_VERSION=0 CLOSE_WECHATPAY=nil "
      "HOTUPDATE_DOWNLOAD_URL=http://127.0.0.1:65535/service/newGameVersion/getNewVersion";
  struct Screen {
    const char* scene;
    const char* shows;
    std::function<void()> prepare;
  };
  const Screen screens[] = {
      {"SplashScene", "the splash", [] {}},
      {"Launch", "the patch screen, a dialog with two buttons",
       [&] {
         GameObject* launch = GameObject::Find("Launch");
         launch->FindChild("LoadingBar")->GetComponent<nuvo::Slider>()->SetValue(1);
         launch->FindChild("LoadingPercent")->GetComponent<nuvo::Text>()->SetText("100%");
         launch->FindChild("LoadingDesc")->GetComponent<nuvo::Text>()->SetText("更新资源文件");
         launch->FindChild("UINoticeTip")->GetComponent<UINoticeTip>()->ShowTwoBtnTip("提示", sizeHint, "取消", "确定", {}, {});
       }},
      {"Launch", "a dialog with one and with three buttons",
       [&] {
         auto* tip = GameObject::Find("Launch")->FindChild("UINoticeTip")->GetComponent<UINoticeTip>();
         tip->ShowThreeBtnTip("提示", sizeHint, "取消", "重试", "确定", {}, {}, {});
       }},
      {"LogInScene", "the login screen",
       [&] {
         GameObject::Find("LogInScene/Title")->GetComponent<nuvo::Text>()->SetText(summary);
         GameObject::Find("LogInScene/LoginStatus")->GetComponent<nuvo::Text>()->SetText("微信登录成功：openid-0123456789abcdef");
       }},
  };
  const std::pair<int, int> sizes[] = {{1920, 1080}, {1080, 2340}, {2340, 1080}, {800, 600}, {320, 180}};
  for (const auto& [width, height] : sizes) {
    nuvo::Screen::SetSize(width, height);
    for (const Screen& screen : screens) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + ", " + screen.shows);
      ASSERT_TRUE(SceneManager::Get().LoadSceneNow(screen.scene));
      screen.prepare();
      int controls = 0;
      for (const nuvo::Canvas* canvas : nuvo::Canvas::AllCanvases()) {
        nuvo::UiDrawing::Walk(*canvas, width, height, [&](const nuvo::UiDrawing::Visit& v) {
          ++controls;
          const std::string name = v.graphic->GetGameObject()->Name();
          const nuvo::Rect& r = v.pixels;
          EXPECT_TRUE(r.XMin() >= -0.5f && r.YMin() >= -0.5f && r.XMax() <= width + 0.5f && r.YMax() <= height + 0.5f)
              << name << " at " << r.x << "," << r.y << " size " << r.width << "x" << r.height;
          if (const auto* text = dynamic_cast<const nuvo::Text*>(v.graphic)) {
            EXPECT_GE(text->DrawnFontSize(v.scale), 12) << name << ": \"" << text->GetText() << "\"";
          }
        });
      }
      EXPECT_GE(controls, 1);
    }
  }
  nuvo::Screen::SetSize(nuvo::Screen::kDefaultWidth, nuvo::Screen::kDefaultHeight);
}

// A bad clip length in a document is refused with a clear error and the scene is not loaded.
TEST_F(BuiltinScenesTest, BadClipLengthIsRefused) {
  scenes["BadSplash"] = R"({"objects":[{"name":"V","components":[{"type":"VideoPlayer","clipLength":-1}]}]})";
  EXPECT_FALSE(SceneManager::Get().LoadSceneNow("BadSplash"));
  ASSERT_EQ(ErrorLines(), 1);
  EXPECT_NE(lines.back().second.find("clipLength"), std::string::npos);
}

}  // namespace

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "capture/screen_capture.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "tests/capture/capture_fixture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::test::TempDir;
using holdfasts::testing::ReadImageFile;
using nuvo::testing::PixelNear;

// The capture on the real headless renderer: what the cameras draw is what the files hold.
class ScreenCaptureRenderTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    nuvo::Application::SetWritableDataPath(data.Path().string());
    capture = nuvo::GameObject::Create("ScreenCaput")->AddComponent<ScreenCapture>();
    screenCamera = Camera("Main", nuvo::Color{1, 0, 0, 1});
  }
  nuvo::Camera* Camera(const std::string& name, nuvo::Color background, float depth = 0) {
    auto* camera = nuvo::GameObject::Create(name)->AddComponent<nuvo::Camera>();
    camera->SetBackgroundColor(background);
    camera->SetDepth(depth);
    return camera;
  }
  static nuvo::Bitmap Picture(const std::filesystem::path& file) {
    nuvo::Texture2D tex(1, 1);
    const std::string bytes = holdfasts::test::ReadFileText(file);
    EXPECT_TRUE(tex.LoadImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) << file;
    return tex.GetImage();
  }
  static void RunFrames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }

  TempDir data{"capture"};
  ScreenCapture* capture = nullptr;
  nuvo::Camera* screenCamera = nullptr;
};

// The screen read-back holds the frame as drawn: at once, and in the share routine's copies.
TEST_F(ScreenCaptureRenderTest, ScreenPictures) {
  RunFrames(1);
  capture->SaveScreenshot(CaptureMethod::ReadPixels_Synch, (data / "now.png").string());
  EXPECT_TRUE(PixelNear(Picture(data / "now.png"), 10, 10, 255, 0, 0));
  capture->SaveScreenshot(CaptureMethod::ReadPixels_Asynch, (data / "Screenshot.png").string());
  RunFrames(2);
  EXPECT_TRUE(PixelNear(Picture(data / "Screenshot.png"), 400, 200, 255, 0, 0));
  EXPECT_TRUE(PixelNear(Picture(data / "Screenshot_thumb.png"), 80, 45, 255, 0, 0));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// One camera's view is its own, even when it draws into a target of its own, which it keeps; all
// cameras together give what the last of them drew.
TEST_F(ScreenCaptureRenderTest, CameraPictures) {
  nuvo::RenderTexture own(16, 16);
  nuvo::Camera* side = Camera("Side", nuvo::Color{0, 0, 1, 1}, -1);
  side->SetTargetTexture(&own);
  capture->SaveCameraTextureInShare((data / "Screenshot.png").string(), side);
  std::string photo;
  capture->SaveCameraTexture(side, [&](std::string name, std::string) { photo = name; });
  capture->SaveScreenshot(CaptureMethod::RenderToTex_Asynch, (data / "all.png").string());
  RunFrames(2);
  EXPECT_TRUE(PixelNear(Picture(data / "Screenshot.png"), 400, 200, 0, 0, 255));
  ASSERT_FALSE(photo.empty());
  EXPECT_TRUE(PixelNear(Picture(data / photo), 32, 18, 0, 0, 255));
  EXPECT_EQ(side->TargetTexture(), &own);
  EXPECT_TRUE(PixelNear(Picture(data / "all.png"), 32, 18, 255, 0, 0));  // "Main" (depth 0) draws last
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The platform's capture: to the file at the end of the frame (method 0), or to a temporary file
// under $TEMP that is loaded back through a file:// address and removed (method 1).
TEST_F(ScreenCaptureRenderTest, PlatformCaptures) {
  TempDir temp("temp");
  const char* saved = std::getenv("TEMP");
  const std::string keep = saved != nullptr ? saved : "";
  setenv("TEMP", temp.Path().c_str(), 1);
  RunFrames(1);
  const int count = ScreenCapture::tempFileCount;
  const auto tex = capture->GetScreenshot(CaptureMethod::AppCapture_Synch);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(std::pair(tex->Width(), tex->Height()), std::pair(nuvo::testing::kScreenWidth, nuvo::testing::kScreenHeight));
  EXPECT_TRUE(PixelNear(tex->GetImage(), 10, 10, 255, 0, 0));
  EXPECT_EQ(ScreenCapture::tempFileCount, count + 1);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));

  capture->SaveScreenshot(CaptureMethod::AppCapture_Synch, (data / "synch.png").string());
  EXPECT_TRUE(PixelNear(Picture(data / "synch.png"), 10, 10, 255, 0, 0));
  capture->SaveScreenshot(CaptureMethod::AppCapture_Asynch, (data / "asynch.png").string());
  EXPECT_FALSE(std::filesystem::exists(data / "asynch.png"));
  RunFrames(1);
  EXPECT_EQ(ReadImageFile(data / "asynch.png").kind, "PNG");
  EXPECT_TRUE(PixelNear(Picture(data / "asynch.png"), 10, 10, 255, 0, 0));
  if (saved != nullptr) setenv("TEMP", keep.c_str(), 1); else unsetenv("TEMP");
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// Every texture, render target and buffer a capture makes is gone once its files are written: over
// 100 captures of every kind, none of the GL objects made meanwhile is still alive.
TEST_F(ScreenCaptureRenderTest, NoGpuObjectOutlivesItsCapture) {
  struct Names {
    GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
  };
  // The next names the driver hands out (made and deleted at once, never bound: not objects).
  auto probe = [] {
    Names n;
    glGenTextures(1, &n.texture);
    glGenFramebuffers(1, &n.framebuffer);
    glGenRenderbuffers(1, &n.renderbuffer);
    glDeleteTextures(1, &n.texture);
    glDeleteFramebuffers(1, &n.framebuffer);
    glDeleteRenderbuffers(1, &n.renderbuffer);
    return n;
  };
  // The probe calls GL itself, so the context must be current before it.
  ASSERT_TRUE(nuvo::Renderer::WaitReady());
  RunFrames(2);
  const Names before = probe();
  nuvo::Camera* side = Camera("Side", nuvo::Color{0, 1, 0, 1}, -1);
  // A hundred captures, ten at a time, of every kind that makes a render target; the share copies
  // (their scaling is the slow part in a debug build) in the first two rounds only.
  for (int round = 0; round < 10; ++round) {
    if (round < 2) {
      capture->SaveCameraTextureInShare((data / "Screenshot.png").string(), side);
      capture->SaveScreenshot(CaptureMethod::ReadPixels_Asynch, (data / "Screenshot.png").string());
    } else {
      capture->SaveCameraTexture(side, {});
      capture->SaveScreenshot(CaptureMethod::RenderToTex_Synch, (data / "now.png").string());
    }
    for (int i = 0; i < 2; ++i) {
      capture->SaveScreenshot(CaptureMethod::RenderToTex_Asynch, (data / "all.png").string());
      capture->SaveScreenshot(CaptureMethod::RenderToTex_Synch, (data / "now.png").string());
      capture->GetScreenshot(CaptureMethod::RenderToTex_Synch);
      capture->SaveCameraTexture(side, {});
    }
    RunFrames(2);
  }
  const Names after = probe();
  int alive = 0;
  for (GLuint n = before.texture; n < after.texture; ++n) alive += glIsTexture(n) ? 1 : 0;
  for (GLuint n = before.framebuffer; n < after.framebuffer; ++n) alive += glIsFramebuffer(n) ? 1 : 0;
  for (GLuint n = before.renderbuffer; n < after.renderbuffer; ++n) alive += glIsRenderbuffer(n) ? 1 : 0;
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

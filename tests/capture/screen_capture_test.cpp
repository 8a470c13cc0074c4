#include "capture/screen_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "tests/capture/capture_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::testing::FakeScreen;
using holdfasts::testing::ImageFile;
using holdfasts::testing::ReadImageFile;
using nuvo::Screen;

class ScreenCaptureTest : public holdfasts::testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    nuvo::PixelSource::Install(&screen);
    capture = nuvo::GameObject::Create("ScreenCaput")->AddComponent<ScreenCapture>();
    camera = nuvo::GameObject::Create("Camera")->AddComponent<nuvo::Camera>();
  }
  void TearDown() override {
    nuvo::PixelSource::Install(nullptr);
    CaptureTest::TearDown();
  }

  FakeScreen screen;
  ScreenCapture* capture = nullptr;
  nuvo::Camera* camera = nullptr;
};

struct ScreenCase {
  int width, height;
  ImageFile share, thumb;  // of the camera capture for sharing
};

// The screen capture for sharing is 800 × 450 with a 160 × 90 thumbnail whatever the screen; the camera
// capture keeps the screen's proportions at 800 and 160 pixels wide. All are JPEG, whatever the name says.
TEST_F(ScreenCaptureTest, ShareCopiesOnEveryScreen) {
  const std::vector<ScreenCase> cases = {
      {1920, 1080, {"JPEG", 800, 450}, {"JPEG", 160, 90}},
      {1080, 2340, {"JPEG", 800, 1733}, {"JPEG", 160, 347}},
      {2340, 1080, {"JPEG", 800, 369}, {"JPEG", 160, 74}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Screen::SetSize(c.width, c.height);
    capture->SaveScreenshot(CaptureMethod::ReadPixels_Asynch, Data("Screenshot.png"));
    EXPECT_EQ(screen.reads, 0);  // read back at the end of the frame, not at the call
    RunFrames(1);
    EXPECT_EQ(screen.reads, 1);
    EXPECT_FALSE(std::filesystem::exists(Data("Screenshot.png")));  // scaled and written one frame later
    RunFrames(1);
    EXPECT_EQ(ReadImageFile(Data("Screenshot.png")).kind, "JPEG");
    EXPECT_EQ(ReadImageFile(Data("Screenshot.png")).width, 800);
    EXPECT_EQ(ReadImageFile(Data("Screenshot.png")).height, 450);
    EXPECT_EQ(ReadImageFile(Data("Screenshot_thumb.png")).width, 160);
    EXPECT_EQ(ReadImageFile(Data("Screenshot_thumb.png")).height, 90);

    capture->SaveCameraTextureInShare(Data("Screenshot.png"), camera);
    RunFrames(2);
    const ImageFile share = ReadImageFile(Data("Screenshot.png"));
    const ImageFile thumb = ReadImageFile(Data("Screenshot_thumb.png"));
    EXPECT_EQ(share.kind, c.share.kind);
    EXPECT_EQ(std::pair(share.width, share.height), std::pair(c.share.width, c.share.height));
    EXPECT_EQ(thumb.kind, c.thumb.kind);
    EXPECT_EQ(std::pair(thumb.width, thumb.height), std::pair(c.thumb.width, c.thumb.height));
    EXPECT_EQ(Files(), (std::set<std::string>{"Screenshot.png", "Screenshot_thumb.png"}));  // no temporary left
    std::filesystem::remove(Data("Screenshot.png"));
    std::filesystem::remove(Data("Screenshot_thumb.png"));
    screen.reads = 0;
  }
  EXPECT_EQ(ErrorLines(), 0);
}

// Rounding of the share size: the nearest integer, halves to the even neighbour.
TEST_F(ScreenCaptureTest, ShareSizeRoundsHalvesToEven) {
  EXPECT_EQ(ScreenCapture::ShareSize(1080, 2340, 800), std::pair(800, 1733));
  EXPECT_EQ(ScreenCapture::ShareSize(2340, 1080, 160), std::pair(160, 74));
  EXPECT_EQ(ScreenCapture::ShareSize(1600, 901, 800), std::pair(800, 450));   // 450.5
  EXPECT_EQ(ScreenCapture::ShareSize(1600, 903, 800), std::pair(800, 452));   // 451.5
  EXPECT_EQ(ScreenCapture::ShareSize(3200, 1802, 1600), std::pair(1600, 901));
}

// Full-size PNG for the read-back and render-target methods; 6, 7 and unknown values save as 5.
TEST_F(ScreenCaptureTest, FullSizePngMethods) {
  Screen::SetSize(320, 200);
  for (int method : {3, 5, 6, 7, 42}) {
    const std::string path = Data("shot" + std::to_string(method) + ".png");
    capture->SaveScreenshot(static_cast<CaptureMethod>(method), path);
    const ImageFile file = ReadImageFile(path);
    EXPECT_EQ(file.kind, "PNG") << method;
    EXPECT_EQ(std::pair(file.width, file.height), std::pair(320, 200)) << method;
  }
  const std::string five = holdfasts::test::ReadFileText(Data("shot5.png"));
  for (int method : {6, 7, 42}) EXPECT_EQ(holdfasts::test::ReadFileText(Data("shot" + std::to_string(method) + ".png")), five);

  capture->SaveScreenshot(CaptureMethod::RenderToTex_Asynch, Data("later.png"));
  RunFrames(1);
  EXPECT_FALSE(std::filesystem::exists(Data("later.png")));
  RunFrames(1);
  EXPECT_EQ(holdfasts::test::ReadFileText(Data("later.png")), five);
  EXPECT_EQ(ErrorLines(), 0);
}

// GetScreenshot gives a screen-size texture for 3 and 5, nothing for the other methods, and writes nothing.
TEST_F(ScreenCaptureTest, GetScreenshotOnlyForTheTakingMethods) {
  Screen::SetSize(64, 48);
  for (int method : {0, 2, 4, 6, 7}) EXPECT_EQ(capture->GetScreenshot(static_cast<CaptureMethod>(method)), nullptr);
  RunFrames(2);
  EXPECT_EQ(screen.reads, 0);
  for (int method : {3, 5}) {
    const auto tex = capture->GetScreenshot(static_cast<CaptureMethod>(method));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(std::pair(tex->Width(), tex->Height()), std::pair(64, 48));
    EXPECT_EQ(tex->Format(), nuvo::TextureFormat::RGB24);
    EXPECT_EQ(tex->MipmapCount(), 1);
  }
  EXPECT_TRUE(Files().empty());
}

// A camera with a target of its own keeps it after being captured.
TEST_F(ScreenCaptureTest, CamerasKeepTheirOwnTargets) {
  Screen::SetSize(64, 48);
  nuvo::RenderTexture own(32, 32);
  camera->SetTargetTexture(&own);
  auto* plain = nuvo::GameObject::Create("Other")->AddComponent<nuvo::Camera>();
  capture->GetScreenshot(CaptureMethod::RenderToTex_Synch);
  capture->SaveCameraTexture(camera, {});
  RunFrames(2);
  EXPECT_EQ(camera->TargetTexture(), &own);
  EXPECT_EQ(plain->TargetTexture(), nullptr);
}

// The photo is a full-size JPEG named by the local time on the 24-hour clock; the callback gets the bare
// name and the folder.
TEST_F(ScreenCaptureTest, PhotoNameAndCallback) {
  Screen::SetSize(1080, 2340);
  std::vector<std::pair<std::string, std::string>> calls;
  capture->SaveCameraTexture(camera, [&](std::string name, std::string folder) { calls.emplace_back(name, folder); });
  RunFrames(1);
  EXPECT_TRUE(calls.empty());
  RunFrames(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(std::regex_match(calls[0].first, std::regex("kelvo[0-9]{14}\\.jpg"))) << calls[0].first;
  EXPECT_EQ(calls[0].second, data.Path().string());
  const ImageFile photo = ReadImageFile(data / calls[0].first);
  EXPECT_EQ(photo.kind, "JPEG");
  EXPECT_EQ(std::pair(photo.width, photo.height), std::pair(1080, 2340));

  std::tm evening{};
  evening.tm_year = 124, evening.tm_mon = 0, evening.tm_mday = 1;
  evening.tm_hour = 21, evening.tm_min = 30, evening.tm_sec = 15;
  std::tm morning = evening;
  morning.tm_hour = 9;
  EXPECT_EQ(ScreenCapture::PhotoName(evening), "kelvo20240101213015.jpg");
  EXPECT_EQ(ScreenCapture::PhotoName(morning), "kelvo20240101093015.jpg");
}

// A write that fails ends the routine with an error naming the file: no thumbnail, no callback, and
// nothing half-written.
TEST_F(ScreenCaptureTest, FailedWriteEndsTheRoutine) {
  Screen::SetSize(320, 180);
  const std::string missing = Data("no-such-folder/Screenshot.png");
  capture->SaveScreenshot(CaptureMethod::ReadPixels_Asynch, missing);
  RunFrames(2);
  ASSERT_EQ(CountLines(nuvo::LogType::Error), 1);
  EXPECT_NE(lines.back().second.find(missing), std::string::npos) << lines.back().second;
  EXPECT_TRUE(Files().empty());

  bool called = false;
  nuvo::Application::SetWritableDataPath(Data("no-such-folder"));
  capture->SaveCameraTexture(camera, [&](std::string, std::string) { called = true; });
  RunFrames(2);
  EXPECT_FALSE(called);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 2);
}

// Without a camera the routine ends with an error and writes nothing.
TEST_F(ScreenCaptureTest, NoCameraNoPicture) {
  capture->SaveCameraTextureInShare(Data("Screenshot.png"), nullptr);
  RunFrames(2);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 1);
  EXPECT_TRUE(Files().empty());
}

// The temporary name is "$TEMP/screenshotBuffer<n>.png"; with "TEMP" unset (or empty) the folder is
// the system's temporary one ($TMPDIR here), never the root. The process's first one is 0.
TEST_F(ScreenCaptureTest, TemporaryCaptureNames) {
  struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
    explicit SavedVariable(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) value = v;
    }
    ~SavedVariable() {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
  } temp("TEMP"), tmpdir("TMPDIR");
  holdfasts::test::TempDir system{"capture-tmpdir"};
  setenv("TMPDIR", system.Path().c_str(), 1);
  unsetenv("TEMP");
  EXPECT_EQ(ScreenCapture::NextTempFileName(), system.Path().string() + "/screenshotBuffer0.png");
  EXPECT_EQ(ScreenCapture::tempFileCount, 1);
  setenv("TEMP", "", 1);
  EXPECT_EQ(ScreenCapture::NextTempFileName(), system.Path().string() + "/screenshotBuffer1.png");
  setenv("TEMP", "/srv/captures", 1);
  EXPECT_EQ(ScreenCapture::NextTempFileName(), "/srv/captures/screenshotBuffer2.png");
}

}  // namespace

// The hub's capture entry points and QR operations, called from scripts: the one "ScreenCaput"
// object, the share files, and QR codes checked against zbarimg and qrencode.

#include <chrono>
#include <filesystem>

#include "capture/screen_capture.h"
#include "engine/assets/pixel_source.h"
#include "engine/assets/sprite.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/image.h"
#include "platform_fixture.h"
#include "tests/capture/capture_fixture.h"
#include "tests/support/child_process.h"

namespace platform_test {
namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::ReadFileText;
using holdfasts::testing::ReadImageFile;

class PlatformCaptureTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    context.paths.writable = (dir / "writable").string();
    std::filesystem::create_directories(context.paths.writable);
    nuvo::PixelSource::Install(&screen);
    StartedHub();
    image = nuvo::GameObject::Create("QrImage")->AddComponent<nuvo::Image>();
    Env().Global().Set("img", image);
    Env().Global().Set("cam", nuvo::GameObject::Create("Camera")->AddComponent<nuvo::Camera>());
  }
  void TearDown() override {
    nuvo::PixelSource::Install(nullptr);
    nuvo::Screen::SetSize(nuvo::Screen::kDefaultWidth, nuvo::Screen::kDefaultHeight);
    PlatformTest::TearDown();
  }
  std::filesystem::path Writable(const std::string& name) const { return std::filesystem::path(context.paths.writable) / name; }
  // Runs a program nobody here wrote; its standard output.
  std::string Run(std::vector<std::string> argv) {
    ChildProcess child(std::move(argv), dir / "out.txt", dir / "err.txt");
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << ReadFileText(dir / "err.txt");
    return ReadFileText(dir / "out.txt");
  }
  holdfasts::testing::FakeScreen screen;
  nuvo::Image* image = nullptr;
};

// The component is made once, on "ScreenCaput", kept across scene loads; readying it for a photo
// starts no capture.
TEST_F(PlatformCaptureTest, OneCaptureObjectForTheProcess) {
  Eval("hub:CaptureCamreaTextureInSave(cam) hub:CaptureCamreaTextureInSave(nil)");
  nuvo::GameObject* object = nuvo::GameObject::Find("ScreenCaput");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetScene(), &nuvo::SceneManager::Get().PersistentScene());
  ScreenCapture* first = object->GetComponent<ScreenCapture>();
  ASSERT_NE(first, nullptr);
  Eval("hub:CaptureScreenshot()");
  Frames(2);
  EXPECT_EQ(nuvo::GameObject::Find("ScreenCaput")->GetComponent<ScreenCapture>(), first);
  int named = 0;
  const nuvo::Scene& survivors = nuvo::SceneManager::Get().PersistentScene();
  for (std::size_t i = 0; i < survivors.RootCount(); ++i) named += survivors.Root(i)->Name() == "ScreenCaput" ? 1 : 0;
  EXPECT_EQ(named, 1);
  EXPECT_EQ(screen.reads, 1);  // only the screenshot read the screen
}

// The share captures write the reduced copy and the thumbnail in the writable folder, as JPEG.
TEST_F(PlatformCaptureTest, ShareCaptures) {
  nuvo::Screen::SetSize(1920, 1080);
  Eval("hub:CaptureScreenshot()");
  Frames(2);
  EXPECT_EQ(ReadImageFile(Writable("Screenshot.png")).kind, "JPEG");
  EXPECT_EQ(ReadImageFile(Writable("Screenshot.png")).height, 450);
  EXPECT_EQ(ReadImageFile(Writable("Screenshot_thumb.png")).width, 160);

  nuvo::Screen::SetSize(1080, 2340);
  Eval("hub:CaptureCamreaTextureInShare(cam)");
  Frames(2);
  EXPECT_EQ(ReadImageFile(Writable("Screenshot.png")).height, 1733);
  EXPECT_EQ(ReadImageFile(Writable("Screenshot_thumb.png")).height, 347);
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

// Sprite.Create from scripts takes the rectangles a bundle's sprite may have and refuses the others
// with a script error naming the rectangle.
TEST_F(PlatformCaptureTest, SpriteCreateRefusesRectanglesOutsideTheTexture) {
  Eval("tex = hub:GenQrTexture('x')");
  EXPECT_EQ(Eval("local s = Sprite.Create(tex, 16, 32, 64, 128) return s:Texture() == tex").AsBoolean(), true);
  EXPECT_EQ(Eval("return Sprite.Create(tex, 0, 0, 256, 256) ~= nil and Sprite.Create(tex) ~= nil").AsBoolean(), true);
  const struct {
    const char* args;
    const char* named;
  } bad[] = {
      {"-1, 0, 10, 10", "(x -1, y 0, width 10, height 10)"},
      {"0, 0, 1e30, 10", "(x 0, y 0, width 1e+30, height 10)"},
      {"0, 0/0, 10, 10", "y nan"},
      {"0, 0, 10, 1/0", "height inf"},
      {"200, 0, 57, 10", "(x 200, y 0, width 57, height 10)"},
      {"0, 0, 10, -5", "height -5"},
  };
  for (const auto& c : bad) {
    const std::string error = holdfasts::test::ScriptErrorOf(Env(), std::string("Sprite.Create(tex, ") + c.args + ")");
    EXPECT_NE(error.find("Sprite.Create: the rectangle"), std::string::npos) << c.args << ": " << error;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.args << ": " << error;
    EXPECT_NE(error.find("256x256 texture"), std::string::npos) << error;
  }
}

// A code made by the hub reads back through an image showing it, and zbarimg reads its PNG; a code
// made by qrencode reads back too. Chinese text survives both ways.
TEST_F(PlatformCaptureTest, QrRoundTrips) {
  for (const std::string text : {"HELLO123", "邀请好友：霍德堡 8848"}) {
    SCOPED_TRACE(text);
    Env().Global().Set("text", text);
    EXPECT_EQ(Eval("qr = hub:GenQrTexture(text) return qr:Width() * 1000 + qr:Height()").As<int>(), 256256);
    EXPECT_EQ(Eval("img:SetSprite(Sprite.Create(qr)) return hub:GetContentFromQr(img)").AsString(), text);
    const std::vector<std::uint8_t> png = Eval("return qr:EncodeToPNG()").As<std::vector<std::uint8_t>>();
    const auto file = dir.WriteFile("qr.png", std::string(png.begin(), png.end()));
    EXPECT_EQ(Run({"/usr/bin/zbarimg", "--quiet", "--raw", file.string()}), text + "\n");

    Run({"/usr/bin/qrencode", "-s", "6", "-o", (dir / "made.png").string(), text});
    const std::string made = ReadFileText(dir / "made.png");
    auto texture = std::make_shared<nuvo::Texture2D>(1, 1);
    ASSERT_TRUE(texture->LoadImage(std::vector<std::uint8_t>(made.begin(), made.end())));
    // A sprite over one corner only: the whole texture is read.
    nuvo::Sprite corner("corner", texture.get(), nuvo::Rect{0, 0, 8, 8});
    image->SetSprite(&corner);
    EXPECT_EQ(Eval("return hub:GetContentFromQr(img)").AsString(), text);
    image->SetSprite(nullptr);
  }
}

// The override sprite is the one read; a picture without a code gives nil; an image without a
// sprite, or whose texture is gone, and a text too long for a code are script errors.
TEST_F(PlatformCaptureTest, QrFailures) {
  auto blank = std::make_shared<nuvo::Texture2D>(64, 64);
  nuvo::Sprite plain("blank", blank.get(), nuvo::Rect{0, 0, 64, 64});
  image->SetSprite(&plain);
  EXPECT_TRUE(Eval("return hub:GetContentFromQr(img) == nil").As<bool>());
  const auto coded = PlatformWrapper::ins->GenQrTexture("override");
  nuvo::Sprite codedSprite("coded", coded.get(), nuvo::Rect{0, 0, 256, 256});
  image->SetOverrideSprite(&codedSprite);
  EXPECT_EQ(Eval("return hub:GetContentFromQr(img)").AsString(), "override");

  image->SetOverrideSprite(nullptr);
  image->SetSprite(nullptr);
  EXPECT_NE(holdfasts::test::ScriptErrorOf(Env(), "hub:GetContentFromQr(img)").find("no sprite"), std::string::npos);
  auto gone = std::make_unique<nuvo::Texture2D>(8, 8);
  nuvo::Sprite orphan("orphan", gone.get(), nuvo::Rect{0, 0, 8, 8});
  gone.reset();
  image->SetSprite(&orphan);
  EXPECT_NE(holdfasts::test::ScriptErrorOf(Env(), "hub:GetContentFromQr(img)").find("cannot be read"), std::string::npos);
  EXPECT_NE(holdfasts::test::ScriptErrorOf(Env(), "hub:GenQrTexture(string.rep('x', 8000))").find("QR code"),
            std::string::npos);
  image->SetSprite(nullptr);
}

}  // namespace
}  // namespace platform_test

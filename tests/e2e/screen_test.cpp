// What the headless runner draws: the login screen written by --screenshot, and the notice dialog's
// button pressed by a pointer script (--input) instead of an answer policy.
#include <fstream>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

// Pixels of a screenshot brighter than the screens' dark backgrounds, inside a rectangle.
int InkIn(const nuvo::Bitmap& image, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++ink;
    }
  return ink;
}

class ScreenTest : public E2eTest {};

// Headless, a 640x360 screen: the run reaches the login scene and the screenshot shows its text
// (the script's summary, white on the panel) where the label sits, on the login background.
TEST_F(ScreenTest, ScreenshotShowsTheLoginScreen) {
  server.SetEndpoint(content.ACurrent());
  const fs::path shot = dir / "login.png";
  const HostRun run = RunHost({"--screen", "640x360", "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_TRUE(run.HasLog("[info] Screenshot written: " + shot.string()));
  const nuvo::Bitmap image = ReadPicture(shot);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 360);
  // The summary label: 980 x 260 reference pixels a little below the centre, a third of that here.
  EXPECT_GT(InkIn(image, 160, 150, 480, 230), 400);
  // The background keeps its colour at the corners and has no ink there.
  const std::uint8_t* corner = image.Pixel(5, 355);
  EXPECT_NEAR(corner[0], 20, 4);
  EXPECT_NEAR(corner[2], 41, 4);
  EXPECT_EQ(InkIn(image, 0, 300, 100, 360), 0);
}

// On a carrier network the size question waits for a press; the pointer script presses "确定" (the
// right-hand button) and the patch goes on to content B. Presses land every other frame, so the first
// ones, before the dialog is up, fall on the patch screen and do nothing.
TEST_F(ScreenTest, PointerScriptPressesTheDialogButton) {
  server.SetEndpoint(content.BCurrent());
  const fs::path script = dir / "clicks.txt";
  {
    std::ofstream out(script);
    out << "# press the dialog's right-hand button (确定) at 640x360\n";
    for (int frame = 2; frame < 4000; frame += 2) out << frame << " down 450 275\n" << frame + 1 << " up 450 275\n";
  }
  const HostRun run = RunHost({"--network", "carrier", "--screen", "640x360", "--input", script.string(),
                               "--answer", "pointer"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << run.out;
  EXPECT_EQ(dialogs[0].answer, "by pointer");
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B");
}

// The entry module of a package captures the screen before anything else has drawn or read a
// pixel: every kind of read-back makes the headless context itself, and what it reads is the drawn
// patch screen (the launch scene's background and its gold logo), not an empty framebuffer.
TEST_F(ScreenTest, EntryModuleThatCapturesFirstGetsTheDrawnScreen) {
  const fs::path source = dir / "content-capture";
  fs::copy(fs::path(HOLDFASTS_SOURCE_DIR) / "content", source, fs::copy_options::recursive);
  const fs::path entry = source / "GameScripts/Lumo/HotfixMain.lua.txt";
  std::string script = ReadFile(entry);
  const std::string start = "function HotfixMain.Start()\n";
  ASSERT_NE(script.find(start), std::string::npos);
  script.replace(script.find(start), start.size(), start + R"(
  local cap = GameObject.Create("ScreenCaput"):AddComponent("ScreenCapture")
  local folder = Application.WritableDataPath()
  cap:SaveScreenshot(CaptureMethod.ReadPixels_Synch, folder .. "/saved.png")
  local tex = cap:GetScreenshot(CaptureMethod.ReadPixels_Synch)
  GameUtility.SafeWriteAllBytes(folder .. "/got.png", tex:EncodeToPNG())
  cap:SaveScreenshot(CaptureMethod.ReadPixels_Asynch, folder .. "/share.png")
)");
  std::ofstream(entry, std::ios::binary | std::ios::trunc) << script;
  const fs::path package = dir / "package";
  const ToolRun build = RunTool({ContentToolExe(), "build", source.string(), package.string(), "--version", "1.0.0",
                                 "--ab-url", server.Url()},
                                dir.Path());
  ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
  EndpointAnswer same;
  same.version = ContentBuild::Read(package / "AssetBundles").versionName;
  same.url = server.Url();
  server.SetEndpoint(same);

  const HostRun run = RunHost({"--package", package.string(), "--screen", "640x360"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.CountLogStartingWith("[error] ScreenCapture"), 0) << run.Describe();
  for (const char* name : {"saved.png", "got.png"}) {
    SCOPED_TRACE(name);
    const nuvo::Bitmap image = ReadPicture(data / name);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 360);
    const std::uint8_t* corner = image.Pixel(5, 5);
    EXPECT_NEAR(corner[0], 20, 4);
    EXPECT_NEAR(corner[2], 31, 4);
    int gold = 0;
    for (int y = 100; y < 200; ++y)
      for (int x = 160; x < 480; ++x) {
        const std::uint8_t* p = image.Pixel(x, y);
        gold += p[0] > 180 && p[1] > 120 && p[2] < 120;
      }
    EXPECT_GT(gold, 200);
  }
  // The share copy (routine A) reads at the end of the frame: a JPEG of 800 x 450.
  const std::string share = ReadFile(data / "share.png");
  ASSERT_GT(share.size(), 3u);
  EXPECT_EQ(static_cast<unsigned char>(share[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(share[1]), 0xD8);
}

// A malformed pointer script stops the runner before it starts, naming the line.
TEST_F(ScreenTest, MalformedPointerScriptIsRefused) {
  const fs::path script = dir / "bad.txt";
  std::ofstream(script) << "10 down 5 5\n12 tap 5 5\n";
  const HostRun run = RunHost({"--input", script.string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("line 2: the action is down, move or up"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace holdfasts::e2e

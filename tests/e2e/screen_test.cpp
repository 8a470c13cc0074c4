// What the headless runner draws: the login screen written by --screenshot, and the notice dialog's
// button pressed by a pointer script (--input) instead of an answer policy.
#include <fstream>

#include "engine/image/png_codec.h"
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

nuvo::Bitmap ReadPng(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::string error;
  std::optional<nuvo::Bitmap> image =
      nuvo::PngCodec::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &error);
  EXPECT_TRUE(image) << path << ": " << error;
  return image.value_or(nuvo::Bitmap(1, 1));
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
  const nuvo::Bitmap image = ReadPng(shot);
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
    for (int frame = 2; frame < 4000; frame += 2) out << frame << " down 404 232\n" << frame + 1 << " up 404 232\n";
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

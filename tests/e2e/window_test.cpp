// The window as a player sees it, under a private virtual X server: the window shows the screen
// upright (its capture is the run's own --screenshot) and a click where a dialog button is drawn
// presses that button. Skipped with a message when no X server can start or the X tools are missing.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;
using holdfasts::test::ProgramRun;
using holdfasts::test::RunProgram;

class WindowTest : public E2eTest {
 protected:
  // Runs an X tool to its end; its output.
  ProgramRun X(const std::vector<std::string>& argv) {
    fs::create_directories(dir / "x");
    return RunProgram(argv, dir / "x", 10s);
  }
  // The host's window: its id, once it is mapped.
  std::string FindWindow() {
    for (int i = 0; i < 100; ++i) {
      const ProgramRun found = X({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Holdfasts"});
      if (found.exitCode == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }
  // What the window shows now, as the X server has it.
  nuvo::Bitmap Capture(const std::string& window, const std::string& name) {
    const fs::path file = dir / name;
    const ProgramRun run = X({"/usr/bin/import", "-window", window, file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadPicture(file);
  }
};

// Where the dialog's right-hand button ("确定", blue) is drawn in a picture: the middle of its
// blue pixels on the right half; none when there are none.
std::optional<std::pair<int, int>> RightButton(const nuvo::Bitmap& image) {
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = image.width / 2; x < image.width; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      if (std::abs(p[0] - 61) < 12 && std::abs(p[1] - 120) < 12 && std::abs(p[2] - 217) < 12) sx += x, sy += y, ++n;
    }
  if (n < 100) return std::nullopt;
  return std::pair<int, int>{static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

// The size question of a carrier network waits in the window; a click where its "确定" is drawn
// goes on with the patch to content B, and at the login screen the window shows exactly what the
// run's --screenshot writes (upright, pixel for pixel within the rasteriser's rounding).
TEST_F(WindowTest, ShowsTheScreenUprightAndTakesClicksWhereDrawn) {
  holdfasts::test::PrivateXServer x(dir.Path(), "1280x1024x24");
  if (!x.Ready()) GTEST_SKIP() << "no X server could start (Xvfb, package xvfb): the window is not tested";
  if (!fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/import"))
    GTEST_SKIP() << "xdotool and ImageMagick's import are missing (make deps installs them): the window is not tested";
  ::setenv("DISPLAY", x.Display().c_str(), 1);
  server.SetEndpoint(content.BCurrent());
  const fs::path shot = dir / "shot.png";
  // No scene ends the run: it ends at its time-out, with the login screen up for its last seconds (the
  // time-out leaves room for a slow machine to reach the login screen first).
  auto host = StartHost({"--window", "--network", "carrier", "--screen", "640x360", "--answer", "pointer",
                         "--until-scene", "NoSuchScene", "--timeout", "8", "--screenshot", shot.string()},
                        8);
  ASSERT_TRUE(host->WaitForLog("[info] 不是wifi,提示下载大小", 15s)) << host->Finish(10s).Describe();
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << host->Finish(10s).Describe();
  std::this_thread::sleep_for(500ms);  // a few frames shown with the dialog up
  const nuvo::Bitmap dialog = Capture(window, "dialog.png");
  ASSERT_EQ(dialog.width, 640);
  ASSERT_EQ(dialog.height, 360);
  const auto button = RightButton(dialog);
  ASSERT_TRUE(button) << "no blue button drawn on the right of the window";
  // Upright: the buttons sit in the dialog's lower half, below the screen's middle.
  EXPECT_GT(button->second, 180);
  const std::string at[] = {std::to_string(button->first), std::to_string(button->second)};
  const ProgramRun click =
      X({"/usr/bin/xdotool", "mousemove", "--window", window, at[0], at[1], "click", "1"});
  EXPECT_EQ(click.exitCode, 0) << click.err;

  ASSERT_TRUE(host->WaitForLog("[info] Scene loaded: LogInScene", 15s)) << host->Finish(10s).Describe();
  std::this_thread::sleep_for(700ms);
  const nuvo::Bitmap login = Capture(window, "login.png");
  const HostRun run = host->Finish(20s);
  EXPECT_EQ(run.exitCode, 3) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B") << run.Describe();
  ASSERT_EQ(run.Dialogs().size(), 1u) << run.out;
  EXPECT_EQ(run.Dialogs()[0].answer, "by pointer");

  const nuvo::Bitmap written = ReadPicture(shot);
  ASSERT_EQ(written.width, login.width);
  ASSERT_EQ(written.height, login.height);
  int differing = 0;
  for (int y = 0; y < login.height; ++y)
    for (int xx = 0; xx < login.width; ++xx) {
      const std::uint8_t* a = login.Pixel(xx, y);
      const std::uint8_t* b = written.Pixel(xx, y);
      if (std::abs(a[0] - b[0]) > 6 || std::abs(a[1] - b[1]) > 6 || std::abs(a[2] - b[2]) > 6) ++differing;
    }
  EXPECT_LT(differing, login.width * login.height / 200) << "the window differs from --screenshot";
}

}  // namespace
}  // namespace holdfasts::e2e

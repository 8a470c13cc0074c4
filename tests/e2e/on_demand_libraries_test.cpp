// The libraries a start does not need are opened only when used: a plain start to the login scene
// loads neither the video decoder (FFmpeg) nor the window library (SDL2), and, drawing nothing, none
// of EGL, OpenGL ES, FreeType, HarfBuzz and ICU; the splash screen's clip loads the decoder and still
// plays to its end; --window loads SDL2 and still opens a window (under a private Xvfb; skipped with
// a message when none can start); a screenshot draws the login screen with its texts; a start that
// talks plain http only (the test's update server) loads no libcurl, which only a start with a proxy
// setting in its environment opens (libcurl honours it; loopback still goes direct); none loads the QR
// library (ZXing), which only a code made or read opens. What the runner loaded
// is read from the dynamic loader's own record of every file it opened (LD_DEBUG=files).
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/private_x_server.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the runs of one test (each test is a process of its own).
void SetEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

class OnDemandLibrariesTest : public E2eTest {
 protected:
  // Every shared library the loader opened during the last run, one "file=..." line each.
  std::string LoadedBy(const HostRun& run) const {
    std::string files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string().starts_with("loader."))
        for (const std::string& line : SplitLines(ReadFile(entry.path())))
          if (line.find("file=") != std::string::npos) files += line + "\n";
    EXPECT_NE(files.find("liblua5.4.so"), std::string::npos) << "the loader's record is empty\n" << run.Describe();
    return files;
  }
  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(OnDemandLibrariesTest, EachLibraryIsOpenedOnlyByTheStartThatUsesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool window;
    bool video;
    bool http = false;
    bool draws = false;
    const char* proxy = nullptr;
  };
  const Case cases[] = {
      {"a plain start", {}, false, false},
      // The splash screen plays its clip; its end loads "Launch".
      {"the splash screen's clip", {"--scene", "SplashScene"}, false, true},
      {"a window", {"--window"}, true, false, false, true},
      {"a screenshot", {"--screenshot", (dir / "login.png").string()}, false, false, false, true},
      {"patching off", {"--patch", "off"}, false, false, false},
      {"a proxy setting", {}, false, false, true, false, "http://127.0.0.1:9"},
  };
  server.SetEndpoint(content.ACurrent());
  std::unique_ptr<holdfasts::test::PrivateXServer> x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.window) {
      x = std::make_unique<holdfasts::test::PrivateXServer>(dir.Path());
      if (!x->Ready()) {
        std::cout << "[  SKIPPED ] " << c.name << ": no X server could start (install xvfb)\n";
        continue;
      }
      SetEnv("DISPLAY", x->Display());
    }
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string().starts_with("loader.")) fs::remove(entry.path());
    SetEnv("LD_DEBUG", "files");
    SetEnv("LD_DEBUG_OUTPUT", (dir / "loader").string());
    if (c.proxy) SetEnv("http_proxy", c.proxy);
    const HostRun run = RunHost(c.args, 60);
    ::unsetenv("LD_DEBUG");
    ::unsetenv("LD_DEBUG_OUTPUT");
    ::unsetenv("http_proxy");
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
    const std::string loaded = LoadedBy(run);
    for (const char* decoder : {"libavformat.so", "libavcodec.so", "libswscale.so", "libavutil.so"})
      EXPECT_EQ(loaded.find(decoder) != std::string::npos, c.video) << decoder << "\n" << loaded;
    EXPECT_EQ(loaded.find("libSDL2") != std::string::npos, c.window) << loaded;
    EXPECT_EQ(loaded.find("libcurl.so") != std::string::npos, c.http) << loaded;
    // No start here makes or reads a QR code.
    EXPECT_EQ(loaded.find("libZXing.so"), std::string::npos) << loaded;
    // The video decoder's own libraries bring FreeType, HarfBuzz and ICU with them.
    if (!c.video) {
      for (const char* drawing : {"libEGL.so", "libGLESv2.so", "libfreetype.so", "libharfbuzz.so"})
        EXPECT_EQ(loaded.find(drawing) != std::string::npos, c.draws) << drawing << "\n" << loaded;
      // Line breaking opens ICU only for a line too long for its box.
      EXPECT_TRUE(c.draws || loaded.find("libicuuc.so") == std::string::npos) << loaded;
    }
    if (c.draws && !c.window) {
      EXPECT_TRUE(fs::exists(dir / "login.png")) << run.Describe();
    }
    if (c.video) {
      EXPECT_EQ(run.FindLog("[info] Scene loaded: SplashScene"), 0) << run.Describe();
      EXPECT_GT(run.FindLog("[info] Scene loaded: Launch"), 0) << run.Describe();
    }
    // No clip that could not be opened or played, no window that failed (that run would not exit 0).
    EXPECT_EQ(run.CountLogStartingWith("[error]"), 0) << run.Describe();
  }
}

}  // namespace
}  // namespace holdfasts::e2e

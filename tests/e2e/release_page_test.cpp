// The release page in a real browser: the real runner installs a release through the real server,
// which keeps its report; headless Chromium then loads the server's /dashboard/ and the page's text
// shows the release being rolled out, its share and the install. Skipped with a message where
// Chromium is not installed or cannot start.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <regex>
#include <thread>

#include "tests/e2e/real_server_fixture.h"
#include "tests/support/child_process.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

// The first "chromium" (or "chromium-browser") on PATH; "" when there is none.
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path folder = dirs.substr(start, end - start);
    for (const char* name : {"chromium", "chromium-browser"})
      if (!folder.empty() && ::access((folder / name).c_str(), X_OK) == 0) return (folder / name).string();
    start = end + 1;
  }
  return "";
}

class ReleasePageTest : public RealServerTest {
 protected:
  ReleasePageTest() { serverFlags = {"--dashboard"}; }

  // Chromium run headless on `url` with `what` ("--dump-dom", "--screenshot=FILE"), in a profile folder
  // of its own that nothing else has used.
  holdfasts::test::ProgramRun Browse(const std::string& chromium, const std::string& url,
                                     std::vector<std::string> what) {
    const fs::path profile = dir / ("profile-" + std::to_string(++browses));
    fs::create_directories(profile);
    std::vector<std::string> argv{chromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-quic",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile.string()};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");  // the sandbox refuses to run as root
    argv.insert(argv.end(), what.begin(), what.end());
    argv.push_back(url);
    return holdfasts::test::RunProgram(argv, dir.Path(), 45s);
  }

  int browses = 0;
};

TEST_F(ReleasePageTest, BrowserShowsTheRolloutAndTheInstall) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH: the release page is not tried in a browser";

  BuildContent("B", "1.0.1");
  BuildContent("C", "1.0.2");
  Publish("B");
  ASSERT_EQ(StartOn("player", base), "B") << last.Describe();
  // The report is the runner's own, sent through the server, which keeps it under reports/.
  bool reported = false;
  for (int i = 0; i < 50 && !reported; ++i) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(cdn / "reports", ec))
      reported = reported || ReadFile(entry.path()).find("\"installed\"") != std::string::npos;
    if (!reported) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(reported) << "the runner's install report never reached the server";
  Publish("C", {"--percent", "50"});

  const holdfasts::test::ProgramRun dom = Browse(chromium, base + "/dashboard/", {"--dump-dom"});
  if (dom.exitCode != 0 || dom.out.find("<html") == std::string::npos)
    GTEST_SKIP() << "chromium cannot start here (exit " << dom.exitCode << "): " << dom.err.substr(0, 400);
  // The page's text, as a reader sees it: each tag a blank, runs of blanks as one.
  std::string text;
  bool inTag = false;
  for (const char c : dom.out.substr(dom.out.find("<body"))) {
    const bool blank = c == '<' || std::isspace(static_cast<unsigned char>(c));
    if (!inTag && !(blank && !text.empty() && text.back() == ' ')) text.push_back(blank ? ' ' : c);
    if (c == '<') inTag = true;
    if (c == '>') inTag = false;
  }
  for (const char* shown : {"Serves 1.0.2", "to 50% of installs; the others keep 1.0.1",
                            "Last 24 hours: 1 installed ", "publish 1.0.2 ", "publish 1.0.1 "})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  // The install counted beside its version: installed, unchanged, fell back, refused.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Reasons 1\.0\.1 \S+ 1 0 0 0 )"))) << text;

  // The picture of the page (docs/pictures/release-page.png is one); HOLDFASTS_PICTURES names a folder
  // to keep it in.
  const fs::path picture = dir / "release-page.png";
  const holdfasts::test::ProgramRun shot =
      Browse(chromium, base + "/dashboard/",
             {"--hide-scrollbars", "--window-size=1000,900", "--screenshot=" + picture.string()});
  EXPECT_EQ(shot.exitCode, 0) << shot.err.substr(0, 400);
  ASSERT_TRUE(fs::exists(picture)) << shot.err.substr(0, 400);
  EXPECT_EQ(ReadFile(picture).substr(1, 3), "PNG");
  if (const char* keep = std::getenv("HOLDFASTS_PICTURES")) fs::copy_file(picture, fs::path(keep) / "release-page.png",
                                                                          fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace holdfasts::e2e

// The sample game's notice page through the real runner: the login screen's script makes a
// CustomWebPane, the page (content/Web/notice.html) comes from a loopback server and answers through
// the message scheme, and the login follows only after that answer. Afterwards no web process of the
// run is left.
#include <sys/prctl.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

// Names of the processes whose parent is this one (orphans come back here: a subreaper).
std::vector<std::string> WebProcessesHere() {
  std::vector<std::string> names;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if ((stat >> pid >> comm >> state >> ppid) && ppid == self && state != "Z" && comm.find("WPE") != std::string::npos)
      names.push_back(comm);
  }
  return names;
}

class NoticePageTest : public E2eTest {};

TEST_F(NoticePageTest, PageAnswersBeforeTheLogin) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  holdfasts::test::TestHttpServer pages;
  const std::string html = ReadFile(fs::path(HOLDFASTS_SOURCE_DIR) / "content/Web/notice.html");
  pages.Routes().Get("/notice.html", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(html, "text/html; charset=utf-8");
  });
  pages.Start();

  // The sample game with its notice configured; the login it offers afterwards goes straight on to
  // the main scene, so the order shows in the log.
  const fs::path source = dir / "content-notice";
  fs::copy(fs::path(HOLDFASTS_SOURCE_DIR) / "content", source, fs::copy_options::recursive);
  auto edit = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    ASSERT_NE(text.find(from), std::string::npos) << file;
    text.replace(text.find(from), from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  };
  edit(source / "GameScripts/Lumo/Config.lua.txt", "noticeUrl = \"\"", "noticeUrl = \"" + pages.Url("/notice.html") + "\"");
  edit(source / "GameScripts/UI/LoginView.lua.txt", "function LoginView:OfferWeChatLogin()\n",
       "function LoginView:OfferWeChatLogin()\n  print(\"Login offered\")\n  SceneManager.LoadScene(\"MainScene\")\n");
  const fs::path package = dir / "package";
  const ToolRun build = RunTool({ContentToolExe(), "build", source.string(), package.string(), "--version", "1.0.0",
                                 "--ab-url", server.Url()},
                                dir.Path());
  ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
  EndpointAnswer same;
  same.version = ContentBuild::Read(package / "AssetBundles").versionName;
  same.url = server.Url();
  server.SetEndpoint(same);

  const HostRun run = RunHost({"--package", package.string(), "--screen", "640x360", "--until-scene", "MainScene"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  int shown = -1;
  for (std::size_t i = 0; i < run.log.size(); ++i)
    if (run.log[i].starts_with("[info] Notice page: shown")) shown = static_cast<int>(i);
  ASSERT_GE(shown, 0) << run.Describe();
  // The page's title came through GetValueByKey, the identifier from GenUUID.
  EXPECT_TRUE(std::regex_match(run.log[shown], std::regex(R"(\[info\] Notice page: shown, title 公告, id [0-9a-f]{32})")))
      << run.log[shown];
  const int offered = run.FindLog("[info] Login offered");
  EXPECT_GT(offered, shown) << run.Describe();
  EXPECT_EQ(run.CountLogStartingWith("[error]"), 0) << run.Describe();

  // The runner's web processes ended with it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!WebProcessesHere().empty() && std::chrono::steady_clock::now() < end) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WebProcessesHere().empty()) << ::testing::PrintToString(WebProcessesHere());
}

}  // namespace
}  // namespace holdfasts::e2e

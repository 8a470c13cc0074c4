// The start-up's main roads, run as a user runs them: patching off, a first run and a later run
// with nothing to patch, a patch on Wi-Fi, and the demo's road against the real holdfasts-server.
#include <sys/inotify.h>
#include <unistd.h>

#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/test_certificates.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

// Every inotify event on a set of folders (the files directly inside them), read after the fact.
class FolderWatch {
 public:
  explicit FolderWatch(const std::vector<fs::path>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
    for (const fs::path& folder : folders) {
      const int wd = inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS);
      if (wd < 0) throw std::runtime_error("cannot watch " + folder.string());
      names_[wd] = folder.string();
    }
  }
  ~FolderWatch() { close(fd_); }

  // "folder/file mask" for each event seen so far.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        std::string name = names_[event->wd];
        if (event->len > 0) name += "/" + std::string(event->name);
        events.push_back(name + " mask=" + std::to_string(event->mask));
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return events;
  }

 private:
  int fd_;
  std::map<int, std::string> names_;
};

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The MD5 list's CDN name as the version record names it.
std::string ListName(const ContentBuild& build) { return Md5Hex(build.md5ListText) + "!MD5File.bytes"; }

class StartupTest : public E2eTest {};

// Patching off: nothing in the writable folder is opened, read or written (watched with inotify over a
// full installation), nothing is asked of the server, the Lua environment is built twice, and the
// scripts reach the login scene with the permission version 0 and no current version.
TEST_F(StartupTest, PatchingOffTouchesNoFileAndPublishesNoVersion) {
  fs::create_directories(Installed());
  fs::copy(content.package / "AssetBundles", Installed(), fs::copy_options::recursive);
  FolderWatch watch({data, Installed(), Installed("ui")});

  const HostRun run = RunHost({"--patch", "off"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(run.ReachedLogin()) << run.Describe();
  // The login scene's log capture writes its own file; apart from it nothing is touched.
  std::vector<std::string> events = watch.Events();
  std::erase_if(events, [&](const std::string& e) { return e.starts_with((data / "outLog.txt").string() + " "); });
  EXPECT_EQ(JoinLines(events), "");
  EXPECT_EQ(server.EndpointRequests() + server.CdnRequests(), 0) << server.RequestSummary();

  EXPECT_EQ(run.LoginFact("CUR_APP_VERSION"), "nil") << run.Describe();
  EXPECT_EQ(run.LoginFact("PERMISSION_VERSION"), "0");
  EXPECT_EQ(run.LoginFact("CLOSE_WECHATPAY"), "nil");
  EXPECT_EQ(run.LoginFact("LOCAL_VERSION"), "4");
  EXPECT_EQ(run.LoginFact("HOTUPDATE_DOWNLOAD_URL"), server.Url(kEndpointPath));
  EXPECT_EQ(run.CountLogStartingWith("[info] Init Lua Assetbundle"), 0);
  // The environment is built twice, by the start routine and by the hand-over's restart.
  EXPECT_EQ(run.CountLog("[info] HotfixMain.Start: sample game A"), 2) << run.Describe();
  EXPECT_EQ(run.CountLog("[info] HotfixMain.Stop"), 1);
  EXPECT_TRUE(run.Dialogs().empty()) << run.out;
}

// A first run unpacks every listed file (one numbered log line each, in list order) and, with the
// packaged version current, takes the equal-name road to the login scene without a CDN request; the
// second run on the same folder is not a first run and fetches nothing either.
TEST_F(StartupTest, FirstRunUnpacksThenLaterRunHasNothingToPatch) {
  server.SetEndpoint(content.ACurrent());

  const HostRun first = RunHost();
  ASSERT_EQ(first.exitCode, 0) << first.Describe();
  ASSERT_TRUE(first.ReachedLogin()) << first.Describe();
  EXPECT_TRUE(first.HasLog("[info] Init Lua Assetbundle False"));
  int at = 0;
  for (std::size_t i = 0; i < content.a.files.size(); ++i) {
    const std::string line = "[info] 正在解包文件" + std::to_string(i) + ":>" +
                             (content.package / "AssetBundles").string() + "/" + content.a.files[i].name;
    at = first.FindLog(line, at);
    EXPECT_GE(at, 0) << "missing or out of order: " << line << "\n" << first.Describe();
  }
  EXPECT_EQ(first.CountLogStartingWith("[info] 正在解包文件"), static_cast<int>(content.a.files.size()));
  // The equal-name road: the answer's name, then the same name made from the local record.
  const int answerLine = first.FindLog("[info] " + content.a.versionName);
  EXPECT_GE(answerLine, 0) << first.Describe();
  EXPECT_GE(first.FindLog("[info] " + content.a.versionName, answerLine + 1), 0) << first.Describe();
  EXPECT_EQ(first.Descriptions(), (std::vector<std::string>{"正在初始化场景", "获取版本文件", "加载资源文件"}))
      << first.out;
  EXPECT_EQ(server.CdnRequests(), 0) << server.RequestSummary();
  EXPECT_EQ(first.LoginFact("content"), "A");
  EXPECT_EQ(first.LoginFact("CUR_APP_VERSION"), "1.0.0");
  ExpectInstalled(content.a);

  const HostRun second = RunHost();
  ASSERT_EQ(second.exitCode, 0) << second.Describe();
  ASSERT_TRUE(second.ReachedLogin()) << second.Describe();
  EXPECT_TRUE(second.HasLog("[info] Init Lua Assetbundle True"));
  EXPECT_EQ(second.CountLogStartingWith("[info] 正在解包文件"), 0);
  EXPECT_EQ(second.CountLogStartingWith("[info] inFile ="), 0) << "nothing is copied out of the package";
  EXPECT_EQ(server.EndpointRequests(), 2);
  EXPECT_EQ(server.CdnRequests(), 0) << server.RequestSummary();
  EXPECT_EQ(second.LoginFact("content"), "A");
  EXPECT_EQ(second.LoginFact("CUR_APP_VERSION"), "1.0.0");
  ExpectInstalled(content.a);
}

// A patch on Wi-Fi: the version file, the MD5 list and exactly the changed files are fetched once
// each, no dialog asks anything, the scripts restart from the patched bundle (the login screen shows
// content B with CUR_APP_VERSION=1.0.1) and the writable folder matches its MD5 list. The record
// written is byte for byte the CDN's, so the next start takes the equal-name road and fetches nothing.
// minimumVer equal to the build code (4) is allowed; permissionsVer 4 does not close WeChat payment.
TEST_F(StartupTest, PatchOnWifiInstallsContentB) {
  EndpointAnswer answer = content.BCurrent();
  answer.minimumVer = 4;
  answer.permissionsVer = 4;
  server.SetEndpoint(answer);

  // This run starts where the application starts, on the splash screen.
  const HostRun run = RunHost({"--scene", "SplashScene"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_EQ(run.FindLog("[info] Scene loaded: SplashScene"), 0) << run.Describe();
  EXPECT_EQ(run.FindLog("[info] Scene loaded: Launch"), 1) << run.Describe();
  EXPECT_TRUE(run.Dialogs().empty()) << run.out;
  EXPECT_EQ(run.LoginFact("content"), "B") << run.Describe();
  EXPECT_EQ(run.LoginFact("CUR_APP_VERSION"), "1.0.1");
  EXPECT_EQ(run.LoginFact("PERMISSION_VERSION"), "4");
  EXPECT_EQ(run.LoginFact("CLOSE_WECHATPAY"), "nil");
  EXPECT_EQ(run.LoginFact("LOCAL_VERSION"), "4");
  EXPECT_EQ(run.LoginFact("HOTUPDATE_DOWNLOAD_URL"), server.Url(kEndpointPath));

  EXPECT_EQ(server.Requests(content.b.versionName), 1) << server.RequestSummary();
  EXPECT_EQ(server.Requests(ListName(content.b)), 1) << server.RequestSummary();
  const std::vector<ListedFile> patch = content.Patch();
  for (const ListedFile& file : patch) EXPECT_EQ(server.Requests(CdnName(file)), 1) << file.name;
  EXPECT_EQ(server.CdnRequests(), static_cast<int>(patch.size()) + 2) << server.RequestSummary();

  EXPECT_TRUE(run.HasLog("[info] MD5 文件下载完成"));
  for (std::size_t left = patch.size(); left >= 1; --left)
    EXPECT_TRUE(run.HasLog("[info] Update resource count = " + std::to_string(left))) << left;
  // The entry module ran from the packaged scripts first, then again from the patched bundle.
  const int startA = run.FindLog("[info] HotfixMain.Start: sample game A");
  EXPECT_GE(startA, 0) << run.Describe();
  EXPECT_GT(run.FindLog("[info] HotfixMain.Start: sample game B"), startA) << run.Describe();
  EXPECT_EQ(run.Descriptions(), (std::vector<std::string>{"正在初始化场景", "获取版本文件", "获取补丁列表",
                                                          "更新资源文件", "加载资源文件"}))
      << run.out;
  EXPECT_NE(run.out.find("100%"), std::string::npos) << run.out;
  ExpectInstalled(content.b);

  const HostRun again = RunHost();
  ASSERT_EQ(again.exitCode, 0) << again.Describe();
  ASSERT_TRUE(again.ReachedLogin()) << again.Describe();
  EXPECT_EQ(again.LoginFact("content"), "B");
  EXPECT_EQ(again.LoginFact("CUR_APP_VERSION"), "1.0.1");
  EXPECT_EQ(server.CdnRequests(), static_cast<int>(patch.size()) + 2) << "nothing fetched the second time\n"
                                                                      << server.RequestSummary();
  ExpectInstalled(content.b);
}

// The demo's road with the real holdfasts-server answering the endpoint and serving the published
// tree, over HTTP and over HTTPS (a generated CA handed to the runner with --ca-file): the patch
// installs content B; on the second start the server's access log shows the endpoint request only.
TEST_F(StartupTest, RealServerServesThePatch) {
  for (const bool tls : {false, true}) {
    const std::string scheme = tls ? "https" : "http";
    SCOPED_TRACE(scheme);
    const fs::path work = dir / scheme;
    const fs::path cdn = work / "cdn";
    fs::create_directories(cdn);
    data = work / "data";
    std::vector<std::string> serverArgs = {ServerExe(), "--cdn", cdn.string(), "--static", "--listen", "127.0.0.1:0",
                                           "--port-file", (work / "port").string()};
    std::vector<std::string> hostArgs;
    if (tls) {
      const auto certificates = holdfasts::test::TestCertificates::Generate(work);
      serverArgs.insert(serverArgs.end(), {"--tls-cert", certificates.certFile.string(), "--tls-key",
                                           certificates.keyFile.string()});
      hostArgs = {"--ca-file", certificates.caFile.string()};
    }
    holdfasts::test::ChildProcess real(serverArgs, work / "server.out", work / "server.err");
    ASSERT_TRUE(holdfasts::test::WaitForFile(work / "port")) << ReadFile(work / "server.err");
    const std::string base = scheme + "://127.0.0.1:" + std::to_string(std::stoi(ReadFile(work / "port")));
    hostArgs.insert(hostArgs.end(), {"--server", base});
    const fs::path out = work / "out-b";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{ContentToolExe(), "build", content.contentB.string(), out.string(), "--version",
                                   "1.0.1", "--ab-url", base},
          std::vector<std::string>{ContentToolExe(), "publish", out.string(), cdn.string(), "--platform", kPlatform}}) {
      const ToolRun tool = RunTool(command, work);
      ASSERT_EQ(tool.exitCode, 0) << tool.out << tool.err;
    }
    const ContentBuild published = ContentBuild::Published(out / "AssetBundles", cdn);

    const HostRun run = RunHost(hostArgs);
    ASSERT_EQ(run.exitCode, 0) << run.Describe() << ReadFile(work / "server.out");
    ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
    EXPECT_EQ(run.LoginFact("content"), "B");
    EXPECT_EQ(run.LoginFact("HOTUPDATE_DOWNLOAD_URL"), base + kEndpointPath);
    ExpectInstalled(published);
    // The access log is written out at least once a second: wait that long for the first run's lines.
    std::this_thread::sleep_for(1100ms);
    const std::string firstLog = ReadFile(work / "server.out");
    EXPECT_NE(firstLog.find(published.versionName), std::string::npos) << firstLog;

    const HostRun again = RunHost(hostArgs);
    ASSERT_EQ(again.exitCode, 0) << again.Describe();
    EXPECT_EQ(again.LoginFact("content"), "B");
    EXPECT_EQ(real.Terminate(5s), 0);  // which writes out the rest of the log
    const std::string secondLog = ReadFile(work / "server.out").substr(firstLog.size());
    EXPECT_NE(secondLog.find("\"POST /service/newGameVersion/getNewVersion HTTP/1.1\" 200"), std::string::npos)
        << secondLog;
    EXPECT_EQ(secondLog.find("GET "), std::string::npos) << secondLog;
  }
}

}  // namespace
}  // namespace holdfasts::e2e

// Every road of the start-up that ends in a notice dialog, as the headless patch screen shows it:
// carrier data, no network, the endpoint failing or answering nonsense, the MD5 list missing, patch
// files failing or arriving damaged, a build too old, and the permission version closing WeChat pay.
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kButtons = "[1] 取消  [2] 确定";

std::string ListName(const ContentBuild& build) { return Md5Hex(build.md5ListText) + "!MD5File.bytes"; }

// The dialog was shown as the launcher's two-button notice: title, exact message, both buttons.
void ExpectDialog(const Dialog& dialog, const std::string& message, const std::string& answer) {
  EXPECT_EQ(dialog.title, kTitle);
  EXPECT_EQ(dialog.message, message);
  EXPECT_EQ(dialog.buttons, kButtons);
  EXPECT_EQ(dialog.answer, answer);
}

int PatchKilobytes(const std::vector<ListedFile>& patch) {
  int total = 0;
  for (const ListedFile& file : patch) total += file.size;
  return total;
}

class DialogsTest : public E2eTest {
 protected:
  // Nothing was patched: the writable folder still holds the unpacked content A as listed.
  void ExpectStillA() {
    EXPECT_EQ(ReadFile(Installed("version.txt")), content.a.versionText);
    EXPECT_EQ(ReadFile(Installed("MD5File.bytes")), content.a.md5ListText);
  }
};

// Carrier data: PatchSizeHint names the patch size while the bar stays at 0; "确定" downloads it and reaches
// content B, "取消" quits at once without fetching a single bundle.
TEST_F(DialogsTest, CarrierDataAsksBeforeDownloading) {
  const std::vector<ListedFile> patch = content.Patch();
  ASSERT_LE(PatchKilobytes(patch), 1023);
  const std::string hint = SizeHintText(std::to_string(PatchKilobytes(patch)) + "KB");

  const HostRun ok = RunHost({"--network", "carrier", "--answer", "ok"});
  ASSERT_EQ(ok.exitCode, 0) << ok.Describe();
  const auto dialogs = ok.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << ok.out;
  ExpectDialog(dialogs[0], hint, "确定");
  EXPECT_TRUE(ok.HasLog("[info] 不是wifi,提示下载大小"));
  // The bar stays at 0 up to PatchSizeHint (the screen prints the bar only when it moves).
  EXPECT_NE(ok.out.find("获取版本文件\n[....................] 0%\n获取补丁列表\n更新资源文件\n== 提示 =="),
            std::string::npos)
      << ok.out;
  ASSERT_TRUE(ok.ReachedLogin()) << ok.Describe();
  EXPECT_EQ(ok.LoginFact("content"), "B");
  ExpectInstalled(content.b);

  fs::remove_all(data);
  server.Reset(content.BCurrent());
  const HostRun cancel = RunHost({"--network", "carrier", "--answer", "cancel"});
  ASSERT_EQ(cancel.exitCode, kExitStoppedAtDialog) << cancel.Describe();
  ASSERT_EQ(cancel.Dialogs().size(), 1u) << cancel.out;
  ExpectDialog(cancel.Dialogs()[0], hint, "取消");
  EXPECT_FALSE(cancel.ReachedLogin());
  for (const ListedFile& file : patch) EXPECT_EQ(server.Requests(CdnName(file)), 0) << file.name;
  ExpectStillA();
}

// No network: the unpacking still runs, then VersionCheckNoNetwork before any request. Its "确定" asks the
// endpoint again without testing the network, which fails as a transfer: VersionCheckFailed. The server sees
// nothing.
TEST_F(DialogsTest, NoNetworkShowsVersionCheckNoNetworkThenVersionCheckFailed) {
  const HostRun run = RunHost({"--network", "none", "--answer", "ok:1"});
  ASSERT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 2u) << run.out;
  ExpectDialog(dialogs[0], kVersionFailed, "确定");
  ExpectDialog(dialogs[1], kVersionFailed, "取消");
  const int d1 = run.FindLog("[info] 网络错误，请检查网络");
  EXPECT_GE(d1, 0) << run.Describe();
  EXPECT_GT(run.FindLog("[info] Version 下载失败", d1), d1) << run.Describe();
  EXPECT_EQ(server.EndpointRequests() + server.CdnRequests(), 0) << server.RequestSummary();
  EXPECT_FALSE(run.ReachedLogin());
  ExpectInstalled(content.a);
}

// The version endpoint fails (status 500: VersionCheckFailed) or answers what is not JSON
// (VersionFileUnreadable); "确定" asks the endpoint again and the same dialog comes back; nothing is fetched
// from the CDN.
TEST_F(DialogsTest, EndpointFailuresShowVersionCheckFailedAndVersionFileUnreadable) {
  const struct {
    int status;
    std::string body;
    const char* message;
    const char* logLine;
  } cases[] = {
      {500, "{\"ok\":false}", kVersionFailed, "[info] Version 下载失败"},
      {200, "<html>maintenance</html>", kVersionUnreadable, "[info] Version 解析异常"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove_all(data);
    EndpointAnswer answer = content.BCurrent();
    answer.status = c.status;
    answer.body = c.body;
    server.Reset(answer);
    const HostRun run = RunHost({"--answer", "ok:1"});
    ASSERT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
    const auto dialogs = run.Dialogs();
    ASSERT_EQ(dialogs.size(), 2u) << run.out;
    ExpectDialog(dialogs[0], c.message, "确定");
    ExpectDialog(dialogs[1], c.message, "取消");
    EXPECT_EQ(run.CountLog(c.logLine), 2) << run.Describe();
    if (c.status == 500) {
      EXPECT_TRUE(run.HasLog("[info] HTTP 500 Internal Server Error")) << run.Describe();
      // One line says where and why: the dialog, the address and status, and the server's own text.
      EXPECT_NE(run.err.find("holdfasts: the start-up stopped in VersionCheck at the dialog VersionCheckFailed (\"" +
                             std::string(kVersionFailed) + "\"): quit at the dialog; POST " + server.Url(kEndpointPath) +
                             " answered HTTP 500 (HTTP 500 Internal Server Error): {\"ok\":false}\n"),
                std::string::npos)
          << run.err;
    }
    EXPECT_EQ(server.EndpointRequests(), 2);
    EXPECT_EQ(server.CdnRequests(), 0) << server.RequestSummary();
    EXPECT_FALSE(run.ReachedLogin());
  }
}

// The MD5 list is missing on the CDN (404): PatchListFailed, after the download manager's three lines; its
// "确定" goes back to the version endpoint, not only to the list.
TEST_F(DialogsTest, MissingMd5ListShowsPatchListFailedAndRetriesFromTheEndpoint) {
  const std::string list = ListName(content.b);
  server.SetRule(list, {.failures = -1, .status = 404});
  const HostRun run = RunHost({"--answer", "ok:1"});
  ASSERT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 2u) << run.out;
  ExpectDialog(dialogs[0], kListFailed, "确定");
  ExpectDialog(dialogs[1], kListFailed, "取消");
  const int error = run.FindLog("[info] HTTP 404 Not Found");
  ASSERT_GE(error, 0) << run.Describe();
  EXPECT_EQ(run.FindLog("[info] download url = " + server.Url("/AssetBundles/Android/" + list)), error + 1);
  EXPECT_EQ(run.FindLog("[info] response code : 404"), error + 2);
  EXPECT_EQ(run.CountLog("[info] MD5 文件下载失败！"), 2);
  EXPECT_EQ(server.EndpointRequests(), 2);
  EXPECT_EQ(server.Requests(content.b.versionName), 2);
  EXPECT_EQ(server.Requests(list), 2);
  EXPECT_EQ(server.CdnRequests(), 4) << server.RequestSummary();
  EXPECT_FALSE(run.ReachedLogin());
  ExpectInstalled(content.a);
}

// A patch file that fails: twice then served is no dialog; three times in a row is PatchFileFailed, whose
// "确定" gives the file one more attempt (the count is not reset), so a fourth failure shows PatchFileFailed
// again.
TEST_F(DialogsTest, FailingPatchFileRetriesThenShowsPatchFileFailed) {
  const ListedFile target = content.Patch().back();
  const struct {
    int failures;
    const char* answer;
    int requests;
    std::vector<std::string> answers;  // of the PatchFileFailed dialogs shown
    bool login;
  } cases[] = {
      {2, "cancel", 3, {}, true},
      {3, "ok:1", 4, {"确定"}, true},
      {4, "ok:1", 4, {"确定", "取消"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failures " + std::to_string(c.failures));
    fs::remove_all(data);
    server.Reset(content.BCurrent());
    server.SetRule(CdnName(target), {.failures = c.failures, .status = 500});
    const HostRun run = RunHost({"--answer", c.answer});
    ASSERT_EQ(run.exitCode, c.login ? 0 : kExitStoppedAtDialog) << run.Describe();
    const auto dialogs = run.Dialogs();
    ASSERT_EQ(dialogs.size(), c.answers.size()) << run.out;
    for (std::size_t i = 0; i < dialogs.size(); ++i) ExpectDialog(dialogs[i], kPatchFailed, c.answers[i]);
    EXPECT_EQ(server.Requests(CdnName(target)), c.requests) << server.RequestSummary();
    EXPECT_EQ(run.CountLog("[info] response code : 500"), std::min(c.failures, c.requests));
    EXPECT_EQ(run.ReachedLogin(), c.login) << run.Describe();
    if (c.login) {
      EXPECT_EQ(run.LoginFact("content"), "B");
      ExpectInstalled(content.b);
    } else {
      ExpectStillA();
    }
  }
}

// A patch file served with the wrong bytes (status 200) counts as a failed attempt: three in a row
// show PatchFileFailed, and nothing is committed.
TEST_F(DialogsTest, DigestMismatchCountsAsFailure) {
  const ListedFile target = content.Patch().back();
  server.SetRule(CdnName(target), {.body = std::string("these are not the bundle's bytes")});
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << run.out;
  ExpectDialog(dialogs[0], kPatchFailed, "取消");
  EXPECT_EQ(server.Requests(CdnName(target)), 3) << server.RequestSummary();
  EXPECT_FALSE(run.ReachedLogin());
  ExpectStillA();
}

// minimumVer 5 is above the build code 4: BuildTooOld with its exact text, no patch. "取消" quits; "确定"
// opens the record's app_url and the launcher stays where it is.
TEST_F(DialogsTest, BuildTooOldShowsItsDialog) {
  EndpointAnswer answer = content.BCurrent();
  answer.minimumVer = 5;
  server.SetEndpoint(answer);
  const HostRun cancel = RunHost();
  ASSERT_EQ(cancel.exitCode, kExitStoppedAtDialog) << cancel.Describe();
  ASSERT_EQ(cancel.Dialogs().size(), 1u) << cancel.out;
  ExpectDialog(cancel.Dialogs()[0], kTooOld, "取消");
  EXPECT_EQ(server.CdnRequests(), 1) << "only the version file\n" << server.RequestSummary();
  EXPECT_FALSE(cancel.ReachedLogin());

  fs::remove_all(data);
  server.Reset(answer);
  auto host = StartHost({"--answer", "ok"});
  const std::string appUrl = "https://www.zavurud.com/webpomragame/share/";
  ASSERT_NE(content.b.versionText.find("\"app_url\":\"" + appUrl + "\""), std::string::npos) << content.b.versionText;
  EXPECT_TRUE(host->WaitForLog("[info] OpenURL: " + appUrl, 15s));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(host->Child().Running()) << "the launcher stays on the patch screen";
  host->Kill();
  const HostRun ok = host->Finish(5s);
  ASSERT_EQ(ok.Dialogs().size(), 1u) << ok.out;
  ExpectDialog(ok.Dialogs()[0], kTooOld, "确定");
  EXPECT_EQ(server.CdnRequests(), 1) << server.RequestSummary();
  EXPECT_FALSE(ok.ReachedLogin());
}

// permissionsVer 3 is below the build code 4: WeChat payment is closed, the version counts as
// current, nothing is fetched, and the scripts run from the unpacked content A.
TEST_F(DialogsTest, PermissionVersionClosesWeChatPay) {
  EndpointAnswer answer = content.BCurrent();
  answer.permissionsVer = 3;
  server.SetEndpoint(answer);
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_TRUE(run.Dialogs().empty()) << run.out;
  EXPECT_EQ(run.LoginFact("content"), "A");
  EXPECT_EQ(run.LoginFact("CUR_APP_VERSION"), "1.0.0");
  EXPECT_EQ(run.LoginFact("CLOSE_WECHATPAY"), "true");
  EXPECT_EQ(run.LoginFact("PERMISSION_VERSION"), "3");
  EXPECT_EQ(server.CdnRequests(), 0) << server.RequestSummary();
  ExpectInstalled(content.a);
}

}  // namespace
}  // namespace holdfasts::e2e

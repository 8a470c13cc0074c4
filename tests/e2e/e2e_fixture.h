#pragma once
// The end-to-end harness: the whole start-up of the real `holdfasts` runner against an update server
// and a CDN on 127.0.0.1 whose answers each test sets.
//
// Once per test binary run (SharedContent): the sample game in content/ is copied twice into a
// temporary folder, the second copy made content B (its Lumo/Config.lua.txt says "B"); A is built as
// the packaged data folder (version 1.0.0), B is built (version 1.0.1) and published to a CDN tree.
// One FakeUpdateServer serves the version endpoint and that tree; each test resets its answers.
//
// Per test (E2eTest): a fresh temporary folder with the writable data folder, and RunHost/StartHost,
// which run the real runner process and hand back its exit code, its standard output (the headless
// patch screen with its dialogs) and its log lines.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/bitmap.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace holdfasts::e2e {

namespace fs = std::filesystem;

// The runner's exit statuses for a start-up that ended at a dialog, and one that failed without one
// (or could not use --package or --data).
inline constexpr int kExitStoppedAtDialog = 4;
inline constexpr int kExitStartupFailed = 5;

inline constexpr const char* kEndpointPath = "/service/newGameVersion/getNewVersion";
inline constexpr const char* kPlatform = "Android";

// The exact texts the launcher shows in its dialogs.
inline constexpr const char* kTitle = "提示";
inline constexpr const char* kVersionFailed = "获取版本文件失败，请检查网络后重试~";      // VersionCheckNoNetwork, VersionCheckFailed
inline constexpr const char* kVersionUnreadable = "获取版本文件异常，请检查网络后重试~";  // VersionFileUnreadable
inline constexpr const char* kTooOld = "您的游戏版本过低，请点击\"确认\"下载最新版本~";  // BuildTooOld
inline constexpr const char* kListFailed = "获取补丁列表文件失败，请检查网络后重试~";    // PatchListNoNetwork, PatchListFailed
inline constexpr const char* kPatchFailed = "获取补丁文件失败，请检查网络后重试~";       // PatchNoNetwork, PatchFileFailed
// PatchSizeHint, with the size text in the middle.
std::string SizeHintText(const std::string& size);

// MD5 of `bytes` as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
std::string ReadFile(const fs::path& path);
// A PNG file (a --screenshot, a window's capture) as pixels; a 1 x 1 picture and a test failure when
// it cannot be read.
nuvo::Bitmap ReadPicture(const fs::path& path);

// One line of an MD5 list.
struct ListedFile {
  std::string name;
  std::string md5;
  int size = 0;
};
std::vector<ListedFile> ParseMd5List(const std::string& text);

// One content build: its bundle folder and what its lists say.
struct ContentBuild {
  fs::path bundles;          // the build's AssetBundles folder
  std::string versionText;   // version.txt, byte for byte
  std::string versionName;   // its CDN name: <md5 of the text>!version.txt
  std::string md5ListText;   // MD5File.bytes
  std::vector<ListedFile> files;

  static ContentBuild Read(const fs::path& bundles);
  // The build as `publish` put it on the CDN tree `cdn`: its version record as published (the build's
  // with the publish's "compression" and "deltas" keys) and that file's name; the newest such file
  // when the build was published more than once.
  static ContentBuild Published(const fs::path& bundles, const fs::path& cdn);
  // The record without the keys a publish adds, for comparing an installed record with the build's.
  static std::string BaseRecord(const std::string& versionText);
  const ListedFile& File(std::string_view name) const;
};

// What a CDN path answers: the first `failures` requests get `status` (-1: every request does);
// the rest get `body` when set, otherwise the file of the CDN tree. With `hold` set, answers wait
// until ReleaseHeld() (or 20 s).
struct FileRule {
  int failures = 0;
  int status = 404;
  std::optional<std::string> body;
  bool hold = false;
  // With `cutAfter` set, each of the first `failures` answers is the file itself cut off after that
  // many bytes (a broken connection) instead of an error status.
  std::optional<std::size_t> cutAfter;
};

// What the version endpoint answers: `status` with `body` when a body is set, otherwise status 200
// with the answer record made of the other fields.
struct EndpointAnswer {
  int status = 200;
  std::optional<std::string> body;
  std::string version;
  std::string url;
  int minimumVer = 0;
  int permissionsVer = 0;
};

// The update server and the CDN on one loopback port, with answers the test sets and every request
// counted by path.
class FakeUpdateServer {
 public:
  explicit FakeUpdateServer(fs::path cdnRoot);
  ~FakeUpdateServer();

  void Start();
  std::string Url(std::string_view path = {}) const { return http_.Url(path); }

  // Forgets every rule, count and held answer; the endpoint answers `answer` from now on.
  void Reset(EndpointAnswer answer);
  void SetEndpoint(EndpointAnswer answer);
  // `cdnName` is a name under AssetBundles/<platform>/ ("<md5>!version.txt", "ui/<md5>!login.assetbundle").
  void SetRule(const std::string& cdnName, FileRule rule);
  void ReleaseHeld();

  // Requests seen for the endpoint, for one CDN name, and for any CDN file.
  int EndpointRequests() const;
  int Requests(const std::string& cdnName) const;
  int CdnRequests() const;
  // Every request, for failure messages: "GET path [Range: bytes=N-] -> status".
  std::string RequestSummary() const;
  // Waits until `cdnName` has been asked for `count` times.
  bool WaitForRequests(const std::string& cdnName, int count, std::chrono::milliseconds timeout);

 private:
  void Answer(const httplib::Request& req, httplib::Response& res);

  fs::path cdnRoot_;
  holdfasts::test::TestHttpServer http_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  EndpointAnswer endpoint_;
  std::map<std::string, FileRule> rules_;
  std::map<std::string, int> counts_;  // by request path
  std::vector<std::string> requests_;  // "METHOD path -> status"
  bool released_ = false;
};

// The CDN name of a listed file: its digest and "!" before the file name, after its folders.
std::string CdnName(const ListedFile& file);

// Built once per test binary run, shared by every test.
struct SharedContent {
  holdfasts::test::TempDir root{"e2e-content"};
  fs::path contentA, contentB;  // the two copies of content/
  fs::path package;             // packaged data folder holding content A (1.0.0)
  fs::path cdn;                 // CDN tree with content B (1.0.1) published for Android
  ContentBuild a, b;
  std::unique_ptr<FakeUpdateServer> server;

  static SharedContent& Get();
  // The endpoint naming content B as current, as the publish recorded it.
  EndpointAnswer BCurrent() const;
  // The endpoint naming the packaged content A as current.
  EndpointAnswer ACurrent() const;
  // The listed files of B that A lacks or lists with another digest: the patch, in list order.
  std::vector<ListedFile> Patch() const;
};

// Runs a tool to its end; its exit code and standard output and error.
using ToolRun = holdfasts::test::ProgramRun;
ToolRun RunTool(const std::vector<std::string>& argv, const fs::path& workDir);
std::string HostExe();
std::string ContentToolExe();
std::string ServerExe();

// A dialog as the headless patch screen printed it.
struct Dialog {
  std::string title;
  std::string message;
  std::string buttons;  // the "buttons:" line without its label
  std::string answer;   // the caption of the button pressed
};

// What one run of the runner left behind.
struct HostRun {
  int exitCode = -1;
  std::string out;                // standard output: the patch screen
  std::string err;
  std::vector<std::string> log;   // the --log file, one line per message: "[info] text"

  std::vector<Dialog> Dialogs() const;
  bool HasLog(std::string_view line) const;          // a line equal to `line`
  int CountLog(std::string_view line) const;
  int CountLogStartingWith(std::string_view prefix) const;
  // Index of the first log line equal to `line` at or after `from`, or -1.
  int FindLog(std::string_view line, int from = 0) const;
  bool ReachedLogin() const;  // "Scene loaded: LogInScene" was logged
  // The facts the login screen script logged: "content" (A or B) and each global it printed
  // (CUR_APP_VERSION, LOCAL_VERSION, PERMISSION_VERSION, CLOSE_WECHATPAY, HOTUPDATE_DOWNLOAD_URL).
  std::map<std::string, std::string> LoginFacts() const;
  // One of those facts, or "(not logged)".
  std::string LoginFact(const std::string& key) const;
  // The descriptions the launcher set on the patch screen, in order, without repeats (the scene's own
  // caption before the first phase is left out).
  std::vector<std::string> Descriptions() const;
  std::string Describe() const;  // exit code, output and log, for failure messages
};

// A runner started in the background, for tests that stop it half-way.
class HostProcess {
 public:
  HostProcess(std::vector<std::string> argv, fs::path logFile, fs::path outFile, fs::path errFile);
  // Polls the log file until a line contains `text`; false after `timeout` or when the runner ended.
  bool WaitForLog(std::string_view text, std::chrono::milliseconds timeout);
  void Kill();  // SIGKILL, as when the phone's system ends the application
  HostRun Finish(std::chrono::milliseconds timeout);
  holdfasts::test::ChildProcess& Child() { return child_; }

 private:
  fs::path logFile_, outFile_, errFile_;
  holdfasts::test::ChildProcess child_;
};

class E2eTest : public ::testing::Test {
 protected:
  E2eTest();

  SharedContent& content;
  FakeUpdateServer& server;
  holdfasts::test::TempDir dir{"e2e"};
  fs::path data;  // the writable data folder of this test
  // The writable bundle folder, or a file in it.
  fs::path Installed(const std::string& name = {}) const {
    return name.empty() ? data / "AssetBundles" : data / "AssetBundles" / name;
  }

  // The runner's command line: fresh log and output files per run; `extra` flags come last and win.
  // The timeout only ends a run that hangs; a run takes 2-3 s alone, but several times that on a
  // machine busy with parallel builds, so the limit leaves room for that.
  std::vector<std::string> HostArgs(const std::vector<std::string>& extra, double timeoutSeconds);
  HostRun RunHost(const std::vector<std::string>& extra = {}, double timeoutSeconds = 30);
  std::unique_ptr<HostProcess> StartHost(const std::vector<std::string>& extra = {}, double timeoutSeconds = 30);

  // The writable bundle folder holds exactly `build`: its version record and MD5 list byte for byte,
  // every listed file with its digest, nothing else; and `holdfasts-content verify` agrees.
  void ExpectInstalled(const ContentBuild& build) const;
  // Relative paths of every file under the writable bundle folder, sorted.
  std::vector<std::string> InstalledFiles() const;

 private:
  int runs_ = 0;
  fs::path lastLog_, lastOut_, lastErr_;
};

}  // namespace holdfasts::e2e

// The hot update under the faults a phone meets, through the real runner: a server rollback after a
// partial patch, a download cut off and continued by range, a damaged or unreadable install repaired,
// a release whose entry module fails, a disk too small for the patch, and the exit statuses.
#include <fstream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/small_file_system.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

class HotUpdateTest : public E2eTest {
 protected:
  // Installs B (a first run that unpacks A and patches it).
  void InstallB() {
    const HostRun run = RunHost();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ExpectInstalled(content.b);
  }
};

// A patch that fails part-way leaves A whole (the files it fetched wait in staging); when the server
// then rolls back to A, the next start finds nothing to fix and runs A, with A installed exactly.
TEST_F(HotUpdateTest, RollbackAfterAPartialPatchRunsTheOldVersionWhole) {
  const std::vector<ListedFile> patch = content.Patch();
  ASSERT_GE(patch.size(), 2u);
  server.SetRule(CdnName(patch.back()), {.failures = -1, .status = 404});
  const HostRun failed = RunHost();
  EXPECT_EQ(failed.exitCode, kExitStoppedAtDialog) << failed.Describe();
  EXPECT_EQ(ReadFile(Installed("version.txt")), content.a.versionText);
  for (const ListedFile& file : content.a.files) EXPECT_EQ(Md5Hex(ReadFile(Installed(file.name))), file.md5) << file.name;

  server.Reset(content.ACurrent());
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "A");
  EXPECT_EQ(server.CdnRequests(), 0) << server.RequestSummary();
  ExpectInstalled(content.a);
}

// A download cut off half-way is continued with a range request (the server saw it) and the digest,
// computed over the whole file, accepts it.
TEST_F(HotUpdateTest, TruncatedDownloadResumesByRange) {
  const ListedFile& scripts = content.b.File("gamescripts.assetbundle");
  const std::size_t bytes = fs::file_size(content.b.bundles / scripts.name);
  server.SetRule(CdnName(scripts), {.failures = 1, .cutAfter = bytes / 2});
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B");
  const std::string summary = server.RequestSummary();
  EXPECT_NE(summary.find(CdnName(scripts) + " -> cut after " + std::to_string(bytes / 2) + " bytes"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find(CdnName(scripts) + " [Range: bytes=" + std::to_string(bytes / 2) + "-]"), std::string::npos)
      << summary;
  EXPECT_EQ(server.Requests(CdnName(scripts)), 2);
  ExpectInstalled(content.b);
}

// An installed bundle damaged after the install (bytes added, cut short, deleted, a folder in its
// place) is fetched again before the preload goes on; an unreadable version record or MD5 list is no
// install: the packaged content is unpacked again and the update runs. Each start ends with B.
TEST_F(HotUpdateTest, DamagedInstallIsRepaired) {
  const std::string bundle = "gamescripts.assetbundle";
  const struct {
    const char* name;
    std::function<void(const fs::path& folder)> damage;
  } cases[] = {
      {"bytes appended", [&](const fs::path& f) { std::ofstream(f / bundle, std::ios::app) << "xyz"; }},
      {"cut short", [&](const fs::path& f) { fs::resize_file(f / bundle, fs::file_size(f / bundle) / 2); }},
      {"deleted", [&](const fs::path& f) { fs::remove(f / bundle); }},
      {"a folder in its place", [&](const fs::path& f) { fs::remove(f / bundle); fs::create_directories(f / bundle / "x"); }},
      {"garbage version record", [](const fs::path& f) { std::ofstream(f / "version.txt", std::ios::trunc) << "{garbage"; }},
      {"garbage MD5 list", [](const fs::path& f) { std::ofstream(f / "MD5File.bytes", std::ios::trunc) << "\x01\x02 no list"; }},
  };
  InstallB();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage(Installed());
    server.Reset(content.BCurrent());
    const HostRun run = RunHost();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(run.Dialogs().empty()) << run.out;
    EXPECT_EQ(run.LoginFact("content"), "B");
    ExpectInstalled(content.b);
  }
  // A bundle the packaged set holds with the same digest is copied out of the package instead.
  const ListedFile& ui = content.b.File("ui.assetbundle");
  ASSERT_EQ(content.a.File("ui.assetbundle").md5, ui.md5);
  std::ofstream(Installed(ui.name), std::ios::app) << "xyz";
  server.Reset(content.BCurrent());
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(server.Requests(CdnName(ui)), 0) << server.RequestSummary();
  ExpectInstalled(content.b);
}

// A release whose entry module fails to start: the previous install comes back, an error line says
// so, the start-up goes on with the previous version, and that release is not installed again while
// the endpoint names it. A later release installs as usual.
TEST_F(HotUpdateTest, FailingEntryModuleFallsBackToThePreviousVersion) {
  const fs::path source = dir / "content-c";
  fs::copy(content.contentB, source, fs::copy_options::recursive);
  {
    // It compiles (the build would refuse it otherwise) but fails when it runs.
    const fs::path entry = source / "GameScripts/Lumo/HotfixMain.lua.txt";
    std::string script = ReadFile(entry);
    script.replace(script.rfind("return HotfixMain"), std::string("return HotfixMain").size(),
                   "function HotfixMain.Start() error(\"this release cannot start\") end\nreturn HotfixMain");
    std::ofstream(entry, std::ios::trunc) << script;
  }
  const fs::path outC = dir / "out-c";
  const std::string base = server.Url();
  ASSERT_EQ(RunTool({ContentToolExe(), "build", source.string(), outC.string(), "--version", "1.0.2", "--ab-url", base}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunTool({ContentToolExe(), "publish", outC.string(), content.cdn.string(), "--platform", kPlatform, "--url", base}, dir.Path()).exitCode, 0);
  const ContentBuild c = ContentBuild::Published(outC / "AssetBundles", content.cdn);
  EndpointAnswer cCurrent = content.BCurrent();
  cCurrent.version = c.versionName;

  server.Reset(cCurrent);
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(run.HasLog("[error] Version 1.0.2 refused (version file " + c.versionName + ", digest " +
                         c.versionName.substr(0, 32) +
                         "): its entry module failed to start (see the script error above); going back to the "
                         "previous version"))
      << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "A");
  ExpectInstalled(content.a);

  server.Reset(cCurrent);
  const HostRun again = RunHost();
  ASSERT_EQ(again.exitCode, 0) << again.Describe();
  EXPECT_EQ(again.LoginFact("content"), "A");
  EXPECT_EQ(server.Requests(c.versionName), 0) << "the bad release is not fetched again\n" << server.RequestSummary();
  ExpectInstalled(content.a);

  server.Reset(content.BCurrent());
  const HostRun later = RunHost();
  ASSERT_EQ(later.exitCode, 0) << later.Describe();
  EXPECT_EQ(later.LoginFact("content"), "B");
  ExpectInstalled(content.b);
}

// A writable folder whose file system has too little room for the patch: the free-space dialog names
// what is needed before anything is downloaded; its "取消" quits with A whole, and once there is room
// the patch installs.
TEST_F(HotUpdateTest, DiskTooSmallAsksForRoom) {
  holdfasts::test::SmallFileSystem disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  data = disk / "data";
  server.Reset(content.ACurrent());
  ASSERT_EQ(RunHost().exitCode, 0);
  // Fill the disk but for a few kilobytes.
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 8192);
  server.Reset(content.BCurrent());
  const HostRun full = RunHost();
  EXPECT_EQ(full.exitCode, kExitStoppedAtDialog) << full.Describe();
  const auto dialogs = full.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << full.out;
  EXPECT_EQ(dialogs[0].title, kTitle);
  EXPECT_NE(dialogs[0].message.find("手机存储空间不足，本次更新需要约"), std::string::npos) << dialogs[0].message;
  EXPECT_EQ(dialogs[0].buttons, "[1] 取消  [2] 确定");
  EXPECT_EQ(server.Requests(CdnName(content.b.File("gamescripts.assetbundle"))), 0) << server.RequestSummary();
  EXPECT_EQ(ReadFile(Installed("version.txt")), content.a.versionText);
  for (const ListedFile& file : content.a.files) EXPECT_EQ(Md5Hex(ReadFile(Installed(file.name))), file.md5) << file.name;

  fs::remove(disk / "filler");
  server.Reset(content.BCurrent());
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ExpectInstalled(content.b);
}

// A bundle folder that can no longer be written (here on a file system made read-only after the
// install): the storage dialog, not the network's, and the install stays whole. (A writable data
// folder that cannot be written at all stops the runner at once: exit 5.)
TEST_F(HotUpdateTest, UnwritableFolderShowsTheStorageDialog) {
  holdfasts::test::SmallFileSystem disk(1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  fs::create_directories(data);
  fs::create_directory_symlink(disk.Path(), Installed());
  server.Reset(content.ACurrent());
  ASSERT_EQ(RunHost().exitCode, 0);
  ASSERT_TRUE(disk.MakeReadOnly());
  server.Reset(content.BCurrent());
  const HostRun run = RunHost({"--log", (dir / "ro.log").string()});
  EXPECT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << run.out;
  EXPECT_EQ(dialogs[0].message, "保存更新文件失败，请检查手机存储空间和权限后重试~");
  ExpectInstalled(content.a);
}

// The exit statuses: 0 at the login scene, 4 quit at a dialog, 5 an unusable --package or --data (and
// a start-up failure without a dialog, as the launcher's own tests record it; 3 for --timeout is the
// runner's test); each failure with one line on standard error saying what happened.
TEST_F(HotUpdateTest, ExitStatuses) {
  InstallB();
  // A bundle that can be fetched again neither from the package nor from the CDN: its dialog, quit.
  const ListedFile& scripts = content.b.File("gamescripts.assetbundle");
  server.SetRule(CdnName(scripts), {.body = std::string("not the bundle")});
  fs::remove(Installed(scripts.name));
  const HostRun broken = RunHost();
  EXPECT_EQ(broken.exitCode, kExitStoppedAtDialog) << broken.Describe();
  EXPECT_NE(broken.err.find("holdfasts: the start-up stopped in Preload at the dialog BundleRepairFailed"),
            std::string::npos)
      << broken.err;

  server.Reset(content.BCurrent());
  const fs::path blocker = dir / "not-a-folder";
  std::ofstream(blocker) << "a file";
  const HostRun badData = RunHost({"--data", (blocker / "data").string()});
  EXPECT_EQ(badData.exitCode, kExitStartupFailed) << badData.Describe();
  EXPECT_NE(badData.err.find("choose another with --data"), std::string::npos) << badData.err;
  const HostRun badPackage = RunHost({"--package", (dir / "no-such-package").string()});
  EXPECT_EQ(badPackage.exitCode, kExitStartupFailed) << badPackage.Describe();
  EXPECT_NE(badPackage.err.find("holds no AssetBundles/version.txt"), std::string::npos) << badPackage.err;

  server.Reset(content.BCurrent());
  const HostRun fine = RunHost();
  EXPECT_EQ(fine.exitCode, 0) << fine.Describe();
  EXPECT_TRUE(fine.err.find("holdfasts: the start-up stopped") == std::string::npos) << fine.err;
}

}  // namespace
}  // namespace holdfasts::e2e

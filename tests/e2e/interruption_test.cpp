// The application killed (SIGKILL, no chance to clean up) half-way through the unpacking and half-way
// through the patch, then started again: the next start finishes the job and every installed file
// matches the MD5 list.
#include <signal.h>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

class InterruptionTest : public E2eTest {};

// Killed while unpacking: the version record is not there yet, so the next start is a first run
// again, unpacks everything once more and goes on to install content B.
TEST_F(InterruptionTest, KilledDuringUnpackingStartsOverNextTime) {
  // A capped frame rate spreads the unpacking (at least one frame per file) over a few hundred ms.
  auto host = StartHost({"--fps", "20"});
  ASSERT_TRUE(host->WaitForLog("正在解包文件0:>", 15s)) << host->Finish(1s).Describe();
  host->Kill();
  const HostRun killed = host->Finish(5s);
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.Describe();
  ASSERT_FALSE(fs::exists(Installed("version.txt"))) << "the kill came after the unpacking\n" << killed.Describe();
  EXPECT_LT(killed.CountLogStartingWith("[info] 正在解包文件"), static_cast<int>(content.a.files.size()));

  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(run.HasLog("[info] Init Lua Assetbundle False")) << "a first run again";
  EXPECT_EQ(run.CountLogStartingWith("[info] 正在解包文件"), static_cast<int>(content.a.files.size()));
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B");
  ExpectInstalled(content.b);
}

// Killed while the last patch file is in flight: the files fetched so far wait in the staging folder,
// and the install is still content A whole (record, list and every listed file), so the next start
// compares against the old list again, confirms the staged files, fetches the rest and installs B.
TEST_F(InterruptionTest, KilledDuringPatchDownloadsAgainNextTime) {
  const std::vector<ListedFile> patch = content.Patch();
  const ListedFile& last = patch.back();
  server.SetRule(CdnName(last), {.hold = true});

  auto host = StartHost();
  ASSERT_TRUE(server.WaitForRequests(CdnName(last), 1, 15s)) << server.RequestSummary()
                                                             << host->Finish(1s).Describe();
  host->Kill();
  server.ReleaseHeld();
  const HostRun killed = host->Finish(5s);
  EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << killed.Describe();
  EXPECT_EQ(ReadFile(Installed("version.txt")), content.a.versionText);
  EXPECT_EQ(ReadFile(Installed("MD5File.bytes")), content.a.md5ListText);
  EXPECT_TRUE(fs::exists(Installed(Md5Hex(content.b.md5ListText) + "!MD5File.bytes")))
      << "the downloaded list waits under its CDN name";
  for (const ListedFile& file : content.a.files)
    EXPECT_EQ(Md5Hex(ReadFile(Installed(file.name))), file.md5) << file.name << " is still A's";

  server.Reset(content.BCurrent());
  const HostRun run = RunHost();
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(run.HasLog("[info] Init Lua Assetbundle True")) << "not a first run";
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B");
  // Once each: a staged file is confirmed whole by its range request (416), the rest fetched.
  for (const ListedFile& file : patch) EXPECT_EQ(server.Requests(CdnName(file)), 1) << file.name;
  ExpectInstalled(content.b);
}

}  // namespace
}  // namespace holdfasts::e2e

// The runner killed (SIGKILL) at many points of a first-run unpacking followed by a patch: before each
// chosen change it makes to the writable folder (a file opened for writing, a write, a rename, an
// unlink, a sync...), counted exactly by tracing its system calls. Right after the kill the folder
// holds no install or one version whole (unless the kill fell inside the commit, whose journal the
// next start finishes). Each kill is followed by a clean start against a healthy server, which must
// end at the login scene with the install equal to the published version B, every listed file
// matching its digest (or, after a kill within B's first start, between the hand-over and its login
// scene, the previous version A, as after a crash there). The kill points are spread evenly over
// the whole road and, besides, every change of the commit (from the journal's creation to its
// removal) is a kill point.
#include <signal.h>

#include <algorithm>
#include <set>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/syscall_killer.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

// The test is cut into shards that ctest runs side by side; shard s takes every kShards-th point.
constexpr int kShards = 16;
// Points spread evenly over the road, besides those of the commit.
constexpr int kSpreadPoints = 64;

class CrashConsistencyTest : public E2eTest, public ::testing::WithParamInterface<int> {
 protected:
  KillRun RunKilled(int killAt) {
    std::vector<std::string> argv = HostArgs({}, 30);
    SyscallKiller killer(argv, data, dir / "killed.out", dir / "killed.err");
    return killer.Run(killAt, 60s);
  }
};

// The kill points: spread over the whole road, plus every change of the commit.
std::vector<int> KillPoints(const std::vector<std::string>& seen) {
  std::set<int> points;
  const int total = static_cast<int>(seen.size());
  for (int i = 1; i <= kSpreadPoints; ++i) points.insert(std::max(1, static_cast<int>(static_cast<long long>(i) * total / (kSpreadPoints + 1))));
  // The commit: from the writing of the new record into the staging folder to the journal's removal.
  int begin = -1, end = -1;
  for (int i = 0; i < total; ++i) {
    const std::string& change = seen[static_cast<std::size_t>(i)];
    if (begin < 0 && change.find("/.patch/staging/version.txt") != std::string::npos) begin = i;
    if (change.starts_with("unlink ") && change.ends_with("/.patch/journal")) end = i;
  }
  for (int i = begin; begin >= 0 && i <= end; ++i) points.insert(i + 1);
  return {points.begin(), points.end()};
}

TEST_P(CrashConsistencyTest, EveryKillEndsInOnePublishedVersion) {
  // The whole road once, counted: a first run that unpacks content A and patches it to B.
  const KillRun counted = RunKilled(0);
  ASSERT_EQ(counted.exitCode, 0) << ReadFile(dir / "killed.err");
  ASSERT_GT(counted.changes, 0);
  ExpectInstalled(content.b);
  const std::vector<int> points = KillPoints(counted.seen);
  ASSERT_GE(points.size(), 50u);
  if (GetParam() == 0) {
    std::cout << "[ road ] " << counted.changes << " changes of the writable folder, " << points.size()
              << " kill points over " << kShards << " shards" << std::endl;
  }

  int tried = 0;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < points.size(); i += kShards) {
    const int point = points[i];
    fs::remove_all(data);
    server.Reset(content.BCurrent());
    const KillRun killed = RunKilled(point);
    ASSERT_TRUE(killed.killed) << "kill point " << point << " was not reached (" << killed.changes << " changes)";
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
    SCOPED_TRACE("killed at change " + std::to_string(point) + ": " + killed.lastChange);
    // Left as it is, the folder holds no install, or one version whole; only a kill inside the commit
    // leaves its journal, which the next start finishes before anything reads the folder.
    if (!fs::exists(Installed(".patch/journal")) && fs::exists(Installed("version.txt"))) {
      const std::string record = ReadFile(Installed("version.txt"));
      const ContentBuild& version = record == content.a.versionText ? content.a : content.b;
      EXPECT_EQ(record, version.versionText);
      EXPECT_EQ(ReadFile(Installed("MD5File.bytes")), version.md5ListText);
      for (const ListedFile& file : version.files)
        EXPECT_EQ(Md5Hex(ReadFile(Installed(file.name))), file.md5) << file.name;
    }

    // A kill after the hand-over to B and before its login scene cleared the start marker cannot be
    // told from a crash of B's first start: the next start goes back to A (and refuses B).
    const bool duringFirstStart = fs::exists(Installed(".patch/starting"));
    const HostRun run = RunHost();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
    EXPECT_EQ(run.LoginFact("content"), duringFirstStart ? "A" : "B") << run.Describe();
    ExpectInstalled(duringFirstStart ? content.a : content.b);
    if (HasFailure()) break;
    ++tried;
  }
  std::cout << "[ shard " << GetParam() << " ] " << tried << " kills, each followed by a clean start that installed B"
            << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Shards, CrashConsistencyTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace holdfasts::e2e

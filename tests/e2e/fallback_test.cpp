// A release that cannot start falls back to the version before it, through the real runner: a
// release whose bundle is no bundle (its bytes match their digest), and a crash at a release's first
// start. The previous version starts, the refused release is not fetched again, a later release
// installs as usual; with no previous version to go back to, the start-up ends at a dialog.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

// Bytes that are no asset bundle ("not an asset bundle (bad magic)" to the reader).
constexpr const char* kNotABundle = "these bytes match their digest but are no asset bundle";

class FallbackTest : public E2eTest {
 protected:
  // Content B's list with the line of `name` naming kNotABundle instead.
  static std::string ListWithBrokenBundle(const ContentBuild& build, const std::string& name) {
    std::string list;
    for (const ListedFile& file : build.files) {
      const bool broken = file.name == name;
      list += file.name + "|" + (broken ? Md5Hex(kNotABundle) : file.md5) + "|" +
              std::to_string(broken ? 1 : file.size) + "\n";
    }
    return list;
  }

  // Serves content B with its ui.assetbundle broken as the current release; returns the version
  // file's CDN name.
  std::string ServeBrokenRelease() {
    const std::string list = ListWithBrokenBundle(content.b, "ui.assetbundle");
    const std::string listName = Md5Hex(list) + "!MD5File.bytes";
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(content.b.versionText);
    json["md5file"] = listName;
    const std::string record = json.dump();
    const std::string versionName = Md5Hex(record) + "!version.txt";
    EndpointAnswer answer = content.BCurrent();
    answer.version = versionName;
    server.Reset(answer);
    server.SetRule(versionName, {.body = record});
    server.SetRule(listName, {.body = list});
    server.SetRule(Md5Hex(kNotABundle) + "!ui.assetbundle", {.body = kNotABundle});
    return versionName;
  }

  // The start of the one line naming the refused release and why.
  static std::string RefusalLine(const std::string& version, const std::string& versionName, const std::string& why) {
    return "[error] Version " + version + " refused (version file " + versionName + ", digest " +
           versionName.substr(0, 32) + "): " + why;
  }
};

// The broken release is refused within one start and A starts; the next start does not fetch it
// again; a later release (B) installs as usual.
TEST_F(FallbackTest, ReleaseWhoseBundleIsNoBundleFallsBack) {
  const std::string versionName = ServeBrokenRelease();
  const std::string brokenName = Md5Hex(kNotABundle) + "!ui.assetbundle";
  const HostRun run = RunHost({}, 20);
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "A");
  EXPECT_EQ(run.CountLogStartingWith(RefusalLine("1.0.1", versionName, "its bundle ui.assetbundle is not loadable")), 1)
      << run.Describe();
  EXPECT_TRUE(run.Dialogs().empty()) << run.out;
  ExpectInstalled(content.a);
  const int fetched = server.Requests(brokenName);

  const HostRun again = RunHost({}, 20);
  ASSERT_EQ(again.exitCode, 0) << again.Describe();
  EXPECT_EQ(again.LoginFact("content"), "A");
  EXPECT_EQ(server.Requests(versionName), 1) << server.RequestSummary();
  EXPECT_EQ(server.Requests(brokenName), fetched) << server.RequestSummary();

  server.Reset(content.BCurrent());
  const HostRun later = RunHost({}, 20);
  ASSERT_EQ(later.exitCode, 0) << later.Describe();
  EXPECT_EQ(later.LoginFact("content"), "B");
  ExpectInstalled(content.b);
}

// A first run straight into a broken release, with no version before it to go back to (the package
// itself holds the broken bundle): the repair dialog names the bundle, never a screen that waits.
TEST_F(FallbackTest, FirstRunIntoABrokenReleaseEndsAtADialog) {
  const fs::path package = dir / "package";
  fs::copy(content.package, package, fs::copy_options::recursive);
  const fs::path bundles = package / "AssetBundles";
  std::ofstream(bundles / "ui.assetbundle", std::ios::binary | std::ios::trunc) << kNotABundle;
  std::ofstream(bundles / "MD5File.bytes", std::ios::binary | std::ios::trunc) << ListWithBrokenBundle(content.a, "ui.assetbundle");
  server.Reset(content.ACurrent());
  const HostRun run = RunHost({"--package", package.string()}, 20);
  EXPECT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
  const auto dialogs = run.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u) << run.Describe();
  EXPECT_NE(dialogs[0].message.find("ui.assetbundle"), std::string::npos) << dialogs[0].message;
  EXPECT_NE(run.err.find("BundleRepairFailed"), std::string::npos) << run.err;
}

// A crash after the hand-over to a release (a test-only fault aborts the runner there): the next
// start finds the start marker, puts the previous version back and refuses that release.
TEST_F(FallbackTest, CrashAfterTheHandOverFallsBackAtTheNextStart) {
  ::setenv("HOLDFASTS_TEST_CRASH_VERSION", "1.0.1", 1);
  const HostRun crashed = RunHost({}, 20);
  ::unsetenv("HOLDFASTS_TEST_CRASH_VERSION");
  EXPECT_NE(crashed.exitCode, 0) << crashed.Describe();
  EXPECT_FALSE(crashed.ReachedLogin()) << crashed.Describe();

  const HostRun next = RunHost({}, 20);
  ASSERT_EQ(next.exitCode, 0) << next.Describe();
  EXPECT_EQ(next.CountLogStartingWith(RefusalLine("1.0.1", content.b.versionName, "its first start crashed")), 1)
      << next.Describe();
  EXPECT_EQ(next.LoginFact("content"), "A");
  ExpectInstalled(content.a);
  EXPECT_FALSE(fs::exists(Installed(".patch/starting")));
}

}  // namespace
}  // namespace holdfasts::e2e

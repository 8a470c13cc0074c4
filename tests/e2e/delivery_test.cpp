// Compressed files and deltas through the real runner and the real holdfasts-server: what is
// installed is byte for byte the release, whichever way its bytes travelled, and the server's access
// log shows which way that was.
#include <fstream>
#include <thread>

#include "tests/e2e/real_server_fixture.h"

namespace holdfasts::e2e {
namespace {

class DeliveryTest : public RealServerTest {
 protected:
  // Stops the server (which writes out its access log) and starts it again on the same port, with an
  // empty cache of files; returns the log lines written since the last call.
  std::string RestartServer() {
    EXPECT_EQ(realServer->Terminate(5s), 0);
    const std::string port = base.substr(base.rfind(':') + 1);
    std::filesystem::remove(dir / "port");
    realServer = std::make_unique<holdfasts::test::ChildProcess>(
        std::vector<std::string>{ServerExe(), "--cdn", cdn.string(), "--static", "--listen", "127.0.0.1:" + port,
                                 "--port-file", (dir / "port").string()},
        dir / ("server-" + std::to_string(++restarts) + ".out"), dir / "server.err");
    EXPECT_TRUE(holdfasts::test::WaitForFile(dir / "port")) << ReadFile(dir / "server.err");
    const fs::path log = restarts == 1 ? dir / "server.out" : dir / ("server-" + std::to_string(restarts - 1) + ".out");
    return ReadFile(log);
  }

  fs::path OnCdn(const std::string& remoteName) const { return cdn / "AssetBundles" / kPlatform / remoteName; }

  // The content-addressed name of a listed file: "<md5>!name" in the name's folder.
  static std::string Remote(const ListedFile& file) {
    const size_t slash = file.name.rfind('/') + 1;
    return file.name.substr(0, slash) + file.md5 + "!" + file.name.substr(slash);
  }

  static bool Fetched(const std::string& log, const std::string& name, int status = 200) {
    return log.find("GET /AssetBundles/" + std::string(kPlatform) + "/" + name + " HTTP/1.1\" " + std::to_string(status)) !=
           std::string::npos;
  }

  int restarts = 0;
};

// Release B goes out compressed (its scripts bundle's frame removed from the CDN, so that one comes
// plain after a 404); release C, one script line on from B, goes out as deltas. A player at B gets
// C by its deltas; a player whose delta was damaged on the CDN gets the compressed file instead; a
// player whose installed scripts bundle was changed on the device never asks for the delta. Every
// one of them ends with exactly C installed.
TEST_F(DeliveryTest, CompressedFilesAndDeltasInstallTheExactRelease) {
  const ContentBuild b = BuildContent("B", "1.0.1");
  const ContentBuild c = BuildContent("C", "1.0.2");
  Publish("B");
  const ListedFile& scriptsB = b.File("gamescripts.assetbundle");
  ASSERT_TRUE(fs::remove(OnCdn(Remote(scriptsB) + ".zst")));

  ASSERT_EQ(StartOn("player", base), "B") << last.Describe();
  ExpectInstalled(b);
  EXPECT_EQ(last.CountLogStartingWith("[info] The compressed file " + base), 1) << last.Describe();
  std::string log = RestartServer();
  EXPECT_TRUE(Fetched(log, Remote(scriptsB) + ".zst", 404)) << log;
  EXPECT_TRUE(Fetched(log, Remote(scriptsB))) << log;
  int compressed = 0;
  for (const ListedFile& file : b.files) {
    if (file.name == scriptsB.name || Fetched(log, Remote(file)) || !Fetched(log, Remote(file) + ".zst")) continue;
    ++compressed;
  }
  EXPECT_GT(compressed, 0) << log;

  // Three players at B.
  const fs::path playerB = dir / "player";
  fs::copy(playerB, dir / "damaged-delta", fs::copy_options::recursive);
  fs::copy(playerB, dir / "changed-here", fs::copy_options::recursive);
  std::ofstream(dir / "changed-here/AssetBundles/gamescripts.assetbundle", std::ios::binary | std::ios::app) << "x";

  Publish("C");
  const ListedFile& scriptsC = c.File("gamescripts.assetbundle");
  ASSERT_NE(scriptsB.md5, scriptsC.md5);
  const std::string delta = scriptsB.md5 + "-" + scriptsC.md5 + "!gamescripts.assetbundle.zpatch";
  ASSERT_TRUE(fs::is_regular_file(OnCdn(delta))) << "publish wrote no delta for the changed scripts bundle";

  // A byte flipped in the delta on the CDN: it decodes to other bytes, or not at all.
  const std::string good = ReadFile(OnCdn(delta));
  std::string bad = good;
  bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x40);
  std::ofstream(OnCdn(delta), std::ios::binary | std::ios::trunc) << bad;
  ASSERT_EQ(StartOn("damaged-delta", base), "C") << last.Describe();
  ExpectInstalled(c);
  EXPECT_EQ(last.CountLogStartingWith("[info] The delta " + base), 1) << last.Describe();
  std::ofstream(OnCdn(delta), std::ios::binary | std::ios::trunc) << good;
  log = RestartServer();
  EXPECT_TRUE(Fetched(log, delta)) << log;
  EXPECT_TRUE(Fetched(log, Remote(scriptsC) + ".zst")) << log;

  ASSERT_EQ(StartOn("player", base), "C") << last.Describe();
  ExpectInstalled(c);
  log = RestartServer();
  EXPECT_TRUE(Fetched(log, delta)) << log;
  EXPECT_FALSE(Fetched(log, Remote(scriptsC) + ".zst")) << log;
  EXPECT_FALSE(Fetched(log, Remote(scriptsC))) << log;

  ASSERT_EQ(StartOn("changed-here", base), "C") << last.Describe();
  ExpectInstalled(c);
  log = RestartServer();
  EXPECT_EQ(log.find(delta), std::string::npos) << log;
  EXPECT_TRUE(Fetched(log, Remote(scriptsC) + ".zst")) << log;
}

}  // namespace
}  // namespace holdfasts::e2e

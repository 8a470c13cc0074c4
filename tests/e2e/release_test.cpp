// Releases as a team runs them, served by the real holdfasts-server to the real runner: channels,
// promote and rollback, and signed releases.
#include <fstream>

#include "e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

class ReleaseTest : public E2eTest {
 protected:
  void SetUp() override {
    fs::create_directories(cdn);
    realServer = std::make_unique<holdfasts::test::ChildProcess>(
        std::vector<std::string>{ServerExe(), "--cdn", cdn.string(), "--static", "--listen", "127.0.0.1:0",
                                 "--port-file", (dir / "port").string()},
        dir / "server.out", dir / "server.err");
    ASSERT_TRUE(holdfasts::test::WaitForFile(dir / "port")) << ReadFile(dir / "server.err");
    base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(dir / "port")));
  }
  void TearDown() override { EXPECT_EQ(realServer->Terminate(5s), 0); }

  // The sample game whose login screen says `label`, built as `version` for this server.
  ContentBuild BuildContent(const std::string& label, const std::string& version) {
    const fs::path src = dir / ("content-" + label);
    fs::copy(content.contentB, src, fs::copy_options::recursive);
    const fs::path config = src / "GameScripts/Lumo/Config.lua.txt";
    std::string script = ReadFile(config);
    script.replace(script.find("contentVersion = \"B\""), 20, "contentVersion = \"" + label + "\"");
    std::ofstream(config, std::ios::binary | std::ios::trunc) << script;
    const fs::path out = dir / ("out-" + label);
    Tool({"build", src.string(), out.string(), "--version", version, "--ab-url", base});
    return ContentBuild::Read(out / "AssetBundles");
  }

  void Tool(std::vector<std::string> args) {
    args.insert(args.begin(), ContentToolExe());
    const ToolRun run = RunTool(args, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  }

  void Publish(const std::string& label, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"publish", (dir / ("out-" + label)).string(), cdn.string(), "--platform", kPlatform};
    args.insert(args.end(), extra.begin(), extra.end());
    Tool(args);
  }

  // Starts the runner on the writable folder `folder` against `serverBase`; the content its login
  // screen shows ("(not logged)" when it did not get there).
  std::string StartOn(const std::string& folder, const std::string& serverBase, std::vector<std::string> extra = {}) {
    data = dir / folder;
    extra.insert(extra.end(), {"--server", serverBase});
    last = RunHost(extra);
    return last.LoginFact("content");
  }

  fs::path cdn = dir / "cdn";
  std::string base;
  std::unique_ptr<holdfasts::test::ChildProcess> realServer;
  HostRun last;
};

// A staging channel is just another server base address; promote gives everyone what staging has, and
// rollback takes them back; each time a player installs exactly the re-pointed version.
TEST_F(ReleaseTest, ChannelsPromoteAndRollbackReachPlayers) {
  const ContentBuild b = BuildContent("B", "1.0.1");
  const ContentBuild c = BuildContent("C", "1.0.2");
  Publish("B");
  Publish("C", {"--channel", "staging"});

  EXPECT_EQ(StartOn("player", base), "B") << last.Describe();
  ExpectInstalled(b);
  EXPECT_EQ(StartOn("tester", base + "/staging"), "C") << last.Describe();
  ExpectInstalled(c);

  Tool({"promote", cdn.string(), "--from", "staging", "--to", "default"});
  EXPECT_EQ(StartOn("player", base), "C") << last.Describe();
  ExpectInstalled(c);

  Tool({"rollback", cdn.string(), "--platform", kPlatform, "--to", "1.0.1"});
  EXPECT_EQ(StartOn("player", base), "B") << last.Describe();
  ExpectInstalled(b);
  const std::string log = ReadFile(dir / "server.out");
  EXPECT_NE(log.find("POST /staging/service/newGameVersion/getNewVersion"), std::string::npos) << log;
}

// With the team's public key set, a release installs only with its valid signature: a missing one, a
// forged one or one by another key is the unreadable version file's dialog and the install stays as it
// was; with no key set the host asks for no signature.
TEST_F(ReleaseTest, SignedReleases) {
  Tool({"keygen", (dir / "team").string()});
  Tool({"keygen", (dir / "other").string()});
  const ContentBuild b = BuildContent("B", "1.0.1");
  Publish("B", {"--sign", (dir / "team.key").string()});
  auto settings = [&](const std::string& key) {
    const fs::path file = dir / ("settings-" + key + ".json");
    std::string publicKey = ReadFile(dir / (key + ".pub"));
    publicKey.pop_back();  // the line break
    std::ofstream(file) << R"({"release_public_key": ")" << publicKey << "\"}";
    return std::vector<std::string>{"--settings", file.string()};
  };

  EXPECT_EQ(StartOn("signed", base, settings("team")), "B") << last.Describe();
  ExpectInstalled(b);

  const fs::path signature = cdn / "AssetBundles" / kPlatform / (b.versionName + ".sig");
  const std::string good = ReadFile(signature);
  struct Case {
    const char* name;
    std::function<void()> tamper;
    const char* key;
  } cases[] = {
      {"another key", [] {}, "other"},
      {"forged", [&] { std::ofstream(signature, std::ios::trunc) << std::string(86, 'A') << "==\n"; }, "team"},
      {"missing", [&] { fs::remove(signature); }, "team"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.tamper();
    EXPECT_EQ(StartOn(std::string("refused-") + c.name, base, settings(c.key)), "(not logged)");
    const std::vector<Dialog> dialogs = last.Dialogs();
    ASSERT_FALSE(dialogs.empty()) << last.Describe();
    EXPECT_EQ(dialogs.front().message, kVersionUnreadable) << last.Describe();
    // What was installed is the packaged content, untouched by the refused release.
    ExpectInstalled(content.a);
  }
  EXPECT_EQ(StartOn("unsigned-host", base), "B") << last.Describe();
  std::ofstream(signature, std::ios::trunc) << good;
}

}  // namespace
}  // namespace holdfasts::e2e

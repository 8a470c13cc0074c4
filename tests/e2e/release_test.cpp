// Releases as a team runs them, served by the real holdfasts-server to the real runner: channels,
// promote and rollback, and signed releases.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/content_format/install_id.h"
#include "framework/content_format/release_statement.h"

#include "tests/e2e/real_server_fixture.h"

namespace holdfasts::e2e {
namespace {

using namespace std::chrono_literals;

using ReleaseTest = RealServerTest;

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
  std::string log;  // the access log is written out at least once a second
  for (int i = 0; i < 30 && log.find("POST /staging/service/newGameVersion/getNewVersion") == std::string::npos; ++i) {
    log = ReadFile(dir / "server.out");
    if (log.find("POST /staging/") == std::string::npos) std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(log.find("POST /staging/service/newGameVersion/getNewVersion"), std::string::npos) << log;
}

// A release published to 50 percent reaches the installs whose id falls below the boundary and leaves
// the others on the release before it; widening to 100 moves the rest on their next start. A request
// without an install id gets the release that reaches everyone.
TEST_F(ReleaseTest, StagedRolloutReachesItsShareOfInstalls) {
  const ContentBuild b = BuildContent("B", "1.0.1");
  const ContentBuild c = BuildContent("C", "1.0.2");
  Publish("B");
  Publish("C", {"--percent", "50"});
  // Fixed ids on both sides of the boundary, each written where the host keeps its id.
  std::vector<std::pair<std::string, bool>> installs;  // id, reached at 50 percent
  for (int i = 0; installs.size() < 4; ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", i * 7919 + 17);
    const bool reached = content_format::InstallId::Bucket(id) < 50;
    if (std::count_if(installs.begin(), installs.end(), [&](const auto& e) { return e.second == reached; }) < 2)
      installs.emplace_back(id, reached);
  }
  for (const auto& [id, reached] : installs) {
    fs::create_directories(dir / id);
    std::ofstream(dir / id / "install-id") << id << "\n";
    EXPECT_EQ(StartOn(id, base), reached ? "C" : "B") << id << " bucket " << content_format::InstallId::Bucket(id) << "\n"
                                                      << last.Describe();
    EXPECT_EQ(ReadFile(dir / id / "install-id"), id + "\n");  // the host keeps the id it found
  }
  const std::string noId = R"({"cmd":"version","args":{"platform":"android"}})";
  EXPECT_NE(PostEndpoint(noId).find(ContentBuild::Published(b.bundles, cdn).versionName), std::string::npos);

  Tool({"rollout", cdn.string(), "--platform", kPlatform, "--percent", "100"});
  for (const auto& [id, reached] : installs) {
    EXPECT_EQ(StartOn(id, base), "C") << id << "\n" << last.Describe();
    ExpectInstalled(c);
  }
  EXPECT_NE(PostEndpoint(noId).find(ContentBuild::Published(c.bundles, cdn).versionName), std::string::npos);
  // A first run makes an id of its own and keeps it.
  StartOn("fresh", base);
  EXPECT_TRUE(content_format::InstallId::IsValid(ReadFile(dir / "fresh" / "install-id").substr(0, 32)));
  const std::string history = Tool({"releases", cdn.string()});
  EXPECT_NE(history.find("rollout"), std::string::npos) << history;
  EXPECT_NE(history.find("50%"), std::string::npos) << history;
}

// Every start that patches reports what it did to the update server, which keeps one line a report
// in reports/<date>.jsonl: a patch installed, a start with nothing new, a release whose scripts
// cannot start (the previous one comes back), a release refused for its signature. With the server
// gone the game starts all the same, and the setting install_reports: false sends nothing.
TEST_F(ReleaseTest, InstallReportsSayWhatEachStartDid) {
  Tool({"keygen", (dir / "team").string()});
  const ContentBuild b = BuildContent("B", "1.0.1");
  const ContentBuild broken = BuildContent("Broken", "1.0.2", [](const fs::path& src) {
    const fs::path entry = src / "GameScripts/Lumo/HotfixMain.lua.txt";
    std::string script = ReadFile(entry);
    script.replace(script.find("function HotfixMain.Start()"), 27, "function HotfixMain.Start() error(\"broken\")");
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << script;
  });
  const ContentBuild c = BuildContent("C", "1.0.3");
  auto reports = [&] {
    std::vector<nlohmann::json> lines;
    for (const auto& entry : fs::directory_iterator(cdn / "reports"))
      for (std::istringstream in(ReadFile(entry.path())); ;) {
        std::string line;
        if (!std::getline(in, line)) break;
        lines.push_back(nlohmann::json::parse(line));
      }
    return lines;
  };
  Publish("B");
  EXPECT_EQ(StartOn("player", base), "B") << last.Describe();
  EXPECT_EQ(StartOn("player", base), "B") << last.Describe();
  Publish("Broken");
  EXPECT_EQ(StartOn("player", base), "B") << last.Describe();  // the previous version came back
  Publish("C", {"--sign", (dir / "team.key").string()});
  // C is the channel's first signed release; its statement goes missing.
  fs::remove(cdn / "AssetBundles" / kPlatform / (ContentBuild::Published(c.bundles, cdn).versionName + ".default.1.sig"));
  const fs::path keyed = dir / "keyed.json";
  std::string publicKey = ReadFile(dir / "team.pub");
  publicKey.pop_back();
  std::ofstream(keyed) << R"({"release_public_key": ")" << publicKey << "\"}";
  StartOn("player", base, {"--settings", keyed.string()});

  const std::vector<nlohmann::json> lines = reports();
  ASSERT_EQ(lines.size(), 4u);
  const std::string id = ReadFile(dir / "player" / "install-id").substr(0, 32);
  const char* outcomes[] = {"installed", "unchanged", "fell_back", "refused"};
  const std::string versions[] = {ContentBuild::Published(b.bundles, cdn).versionName, ContentBuild::Published(b.bundles, cdn).versionName,
                                  ContentBuild::Published(broken.bundles, cdn).versionName,
                                  ContentBuild::Published(c.bundles, cdn).versionName};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(outcomes[i]);
    EXPECT_EQ(lines[i]["outcome"], outcomes[i]) << lines[i].dump();
    EXPECT_EQ(lines[i]["install"], id);
    EXPECT_EQ(lines[i]["platform"], "android");
    EXPECT_EQ(lines[i]["channel"], "");
    EXPECT_EQ(lines[i]["versionFile"], versions[i]);
    EXPECT_TRUE(lines[i]["time"].is_string());
  }
  EXPECT_GT(lines[0]["bytes"].get<std::int64_t>(), 0);
  EXPECT_EQ(lines[1]["bytes"], 0);
  EXPECT_NE(lines[3]["reason"].get<std::string>().find("signature"), std::string::npos) << lines[3].dump();

  // Switched off: nothing more is sent.
  const fs::path quiet = dir / "quiet.json";
  std::ofstream(quiet) << R"({"install_reports": false})";
  EXPECT_EQ(StartOn("quiet", base, {"--settings", quiet.string()}), "C") << last.Describe();  // no key asked for
  EXPECT_EQ(reports().size(), 4u);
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

  const fs::path signature =
      cdn / "AssetBundles" / kPlatform / (ContentBuild::Published(b.bundles, cdn).versionName + ".default.1.sig");
  const std::string good = ReadFile(signature);
  struct Case {
    const char* name;
    std::function<void()> tamper;
    const char* key;
    const char* why;  // how the refusal is told, in the log line and the one-line summary
  } cases[] = {
      {"another key", [] {}, "other", "does not verify with the release key"},
      {"forged", [&] { std::ofstream(signature, std::ios::trunc) << std::string(86, 'A') << "==\n"; }, "team",
       "does not verify with the release key"},
      {"missing", [&] { fs::remove(signature); }, "team", "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.tamper();
    EXPECT_EQ(StartOn(std::string("refused-") + c.name, base, settings(c.key)), "(not logged)");
    const std::vector<Dialog> dialogs = last.Dialogs();
    ASSERT_FALSE(dialogs.empty()) << last.Describe();
    EXPECT_EQ(dialogs.front().message, kVersionUnreadable) << last.Describe();
    const std::string refused = "the release signature was refused: ";
    EXPECT_EQ(last.CountLogStartingWith("[error] version file refused: " + refused), 1) << last.Describe();
    const std::size_t summary = last.err.find(refused);
    ASSERT_NE(summary, std::string::npos) << last.err;
    EXPECT_NE(last.err.find(c.why, summary), std::string::npos) << last.err;
    EXPECT_EQ(last.err.find("no usable version file"), std::string::npos) << last.err;
    // What was installed is the packaged content, untouched by the refused release.
    ExpectInstalled(content.a);
  }
  EXPECT_EQ(StartOn("unsigned-host", base), "B") << last.Describe();
  std::ofstream(signature, std::ios::trunc) << good;
}

// Signed releases cannot be replayed: once 1.0.2 is installed, the endpoint serving 1.0.1's signed
// answer again is refused (an older release of the channel), until the team signs a rollback to it;
// an expired statement is refused; a host that lists two keys takes a release signed by either.
TEST_F(ReleaseTest, SignedReleasesCannotBeReplayed) {
  Tool({"keygen", (dir / "team").string()});
  Tool({"keygen", (dir / "next").string()});
  const ContentBuild b = BuildContent("B", "1.0.1");
  const ContentBuild c = BuildContent("C", "1.0.2");
  const ContentBuild d = BuildContent("D", "1.0.3");
  auto key = [&](const std::string& name) {
    std::string text = ReadFile(dir / (name + ".pub"));
    text.pop_back();
    return text;
  };
  const fs::path settings = dir / "keys.json";
  std::ofstream(settings) << R"({"release_public_key": ")" << key("team") << R"(", "release_public_keys": [")" << key("next")
                          << "\"]}";
  const std::vector<std::string> keyed{"--settings", settings.string()};
  auto refusedBecause = [&](const std::string& why) {
    const std::vector<Dialog> dialogs = last.Dialogs();
    EXPECT_FALSE(dialogs.empty()) << last.Describe();
    if (!dialogs.empty()) {
      EXPECT_EQ(dialogs.front().message, kVersionUnreadable);
    }
    EXPECT_NE(last.err.find(why), std::string::npos) << last.err;
  };

  Publish("B", {"--sign", (dir / "team.key").string()});
  EXPECT_EQ(StartOn("player", base, keyed), "B") << last.Describe();
  Publish("C", {"--sign", (dir / "team.key").string()});
  EXPECT_EQ(StartOn("player", base, keyed), "C") << last.Describe();
  ExpectInstalled(c);

  // The endpoint serves 1.0.1's signed answer again (what a re-pointing without a new statement does).
  Tool({"rollback", cdn.string(), "--platform", kPlatform, "--to", "1.0.1"});
  EXPECT_EQ(StartOn("player", base, keyed), "(not logged)");
  refusedBecause("is an older release (release 1 of the channel default; this install has had release 2)");
  ExpectInstalled(c);
  // A fresh install has seen no release of the channel: the same answer is good for it.
  EXPECT_EQ(StartOn("newcomer", base, keyed), "B") << last.Describe();

  // A signed rollback statement: the old version file with the channel's next number.
  Tool({"rollback", cdn.string(), "--platform", kPlatform, "--to", "1.0.1", "--sign", (dir / "team.key").string()});
  EXPECT_EQ(StartOn("player", base, keyed), "B") << last.Describe();
  ExpectInstalled(b);

  // An expired statement, signed by the team all the same.
  Publish("D", {"--sign", (dir / "next.key").string()});  // the second key the host lists
  const std::string versionName = ContentBuild::Published(d.bundles, cdn).versionName;
  const fs::path statementFile = cdn / "AssetBundles" / kPlatform / (versionName + ".default.4.sig");
  std::string error;
  auto statement = content_format::ReleaseStatement::Parse(ReadFile(statementFile), error);
  ASSERT_TRUE(statement) << error;
  const std::string fresh = ReadFile(statementFile);
  const auto expired = content_format::ReleaseStatement::Make(ReadFile(dir / "next.key"), statement->digest, "default",
                                                              statement->sequence, "2020-01-01T00:00:00Z", false, error);
  ASSERT_TRUE(expired) << error;
  std::ofstream(statementFile, std::ios::trunc) << expired->ToText();
  EXPECT_EQ(StartOn("player", base, keyed), "(not logged)");
  refusedBecause("expired on 2020-01-01T00:00:00Z");
  std::ofstream(statementFile, std::ios::trunc) << fresh;
  EXPECT_EQ(StartOn("player", base, keyed), "D") << last.Describe();  // signed by the other listed key
  ExpectInstalled(d);
  EXPECT_NE(ReadFile(dir / "player" / "release-sequences.json").find("\"default\":4"), std::string::npos);
}

}  // namespace
}  // namespace holdfasts::e2e

// The release side of holdfasts-content, through the real executable and its --json documents:
// history, rollback and promote between channels, and signed releases.
#include <fstream>
#include <sstream>

#include "content_fixture.h"
#include "engine/json/json.h"
#include "framework/content_format/release_signature.h"
#include "framework/content_format/release_statement.h"

namespace holdfasts::content::testing {
namespace {

class ReleaseTest : public ContentToolTest {
 protected:
  // Runs a command with --json and returns its document (exit status checked by the caller).
  nuvo::OrderedJson Json(std::vector<std::string> args, int expectedExit = 0) {
    args.push_back("--json");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, expectedExit) << r.err;
    const auto doc = nuvo::Json::Parse(r.out);
    EXPECT_TRUE(doc && doc->is_object()) << r.out;
    return doc ? *doc : nuvo::OrderedJson::object();
  }

  // Builds the fixture with `script` as its entry module, labelled `version`; returns the output folder.
  fs::path BuildVersion(const std::string& version, const std::string& script) {
    const fs::path src = MakeFixture("src-" + version);
    std::ofstream(src / "GameScripts/Lumo/HotfixMain.lua.txt") << script;
    const fs::path out = Dir("out-" + version);
    const auto doc = Json({"build", src.string(), out.string(), "--version", version, "--ab-url", "http://127.0.0.1:9"});
    EXPECT_EQ(doc["command"], "build");
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["version"], version);
    return out;
  }

  std::string Served(const std::string& channelState, const std::string& platform = "Android") {
    const auto state = nuvo::Json::Parse(holdfasts::test::ReadFileText(Dir("cdn") / channelState));
    return state ? (*state)[platform]["version"].get<std::string>() : "";
  }
};

// Every publish is in the history; rollback re-points the default channel at an earlier release without
// copying a file; releases marks what is served; a release never published cannot be rolled back to.
TEST_F(ReleaseTest, HistoryAndRollback) {
  const fs::path one = BuildVersion("1.0.0", "return {}\n");
  const fs::path two = BuildVersion("1.0.1", "return { two = true }\n");
  const auto first = Json({"publish", one.string(), Dir("cdn").string(), "--platform", "Android"});
  const auto second = Json({"publish", two.string(), Dir("cdn").string(), "--platform", "Android"});
  EXPECT_EQ(second["channel"], "default");
  EXPECT_EQ(Served("endpoint.json"), second["versionFile"]);
  const auto files = ReadTree(Dir("cdn/AssetBundles"));

  const auto rolled = Json({"rollback", Dir("cdn").string(), "--platform", "Android", "--to", "1.0.0"});
  EXPECT_EQ(rolled["release"]["versionFile"], first["versionFile"]);
  EXPECT_EQ(rolled["release"]["action"], "rollback");
  EXPECT_EQ(Served("endpoint.json"), first["versionFile"]);
  EXPECT_EQ(ReadTree(Dir("cdn/AssetBundles")), files);  // nothing copied, nothing removed

  const auto listed = Json({"releases", Dir("cdn").string(), "--platform", "Android"});
  ASSERT_EQ(listed["releases"].size(), 3u);
  EXPECT_EQ(listed["releases"][0]["version"], "1.0.0");
  EXPECT_EQ(listed["releases"][1]["version"], "1.0.1");
  EXPECT_EQ(listed["releases"][1]["build"], second["build"]);
  EXPECT_FALSE(listed["releases"][1]["current"].get<bool>());
  EXPECT_TRUE(listed["releases"][2]["current"].get<bool>());
  EXPECT_FALSE(listed["releases"][0]["current"].get<bool>());  // only the newest record of it is marked
  EXPECT_EQ(Json({"releases", Dir("cdn").string(), "--platform", "iOS"})["releases"].size(), 0u);

  // As text: a header row, then the records in columns that line up under it.
  const RunResult text = Run({"releases", Dir("cdn").string()});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  std::vector<std::string> lines;
  std::istringstream in(text.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text.out;
  EXPECT_TRUE(lines[0].starts_with("  TIME ")) << lines[0];
  EXPECT_TRUE(lines[3].starts_with("* ")) << lines[3];
  EXPECT_TRUE(lines[3].ends_with("  no")) << lines[3];
  for (const char* column : {"ACTION", "PLATFORM", "CHANNEL", "VERSION ", "VERSION FILE", "SIGNED"}) {
    const std::size_t at = lines[0].find(column);
    ASSERT_NE(at, std::string::npos) << column;
    for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].size() > at && lines[i][at - 1] == ' ' && lines[i][at] != ' ') << column << ": " << lines[i];
  }
  EXPECT_EQ(lines[1].substr(lines[0].find("ACTION"), 7), "publish");
  EXPECT_EQ(lines[3].substr(lines[0].find("ACTION"), 8), "rollback");

  const auto missing = Json({"rollback", Dir("cdn").string(), "--platform", "Android", "--to", "9.9.9"}, 1);
  EXPECT_EQ(missing["ok"], false);
  EXPECT_NE(missing["error"].get<std::string>().find("no release \"9.9.9\""), std::string::npos);
}

// A channel has its own endpoint state; promote gives another channel what it serves, every platform
// or one; an empty channel has nothing to promote.
TEST_F(ReleaseTest, ChannelsAndPromote) {
  const fs::path one = BuildVersion("1.0.0", "return {}\n");
  const fs::path two = BuildVersion("1.0.1", "return { two = true }\n");
  Json({"publish", one.string(), Dir("cdn").string(), "--platform", "Android"});
  Json({"publish", one.string(), Dir("cdn").string(), "--platform", "iOS"});
  const auto staged = Json({"publish", two.string(), Dir("cdn").string(), "--platform", "Android", "--channel", "staging"});
  EXPECT_EQ(staged["stateFile"], (Dir("cdn") / "channels/staging/endpoint.json").string());
  EXPECT_NE(Served("endpoint.json"), staged["versionFile"]);
  EXPECT_EQ(Served("channels/staging/endpoint.json"), staged["versionFile"]);

  const std::string iosBefore = Served("endpoint.json", "iOS");
  const auto promoted = Json({"promote", Dir("cdn").string(), "--from", "staging", "--to", "default"});
  ASSERT_EQ(promoted["releases"].size(), 1u);
  EXPECT_EQ(promoted["releases"][0]["version"], "1.0.1");
  EXPECT_EQ(Served("endpoint.json"), staged["versionFile"]);
  EXPECT_EQ(Served("endpoint.json", "iOS"), iosBefore);  // staging has no iOS release: left alone
  const auto staging = Json({"releases", Dir("cdn").string(), "--channel", "staging"});
  EXPECT_EQ(staging["releases"].size(), 1u);

  const auto nothing = Json({"promote", Dir("cdn").string(), "--from", "beta", "--to", "default"}, 1);
  EXPECT_NE(nothing["error"].get<std::string>().find("serves nothing"), std::string::npos);
}

// keygen makes a private key only its owner can read and a public key; publish --sign puts a signature
// beside the version file that verifies with that key and fails with another; a file that is no key is
// refused before anything is published.
TEST_F(ReleaseTest, SignedReleases) {
  const auto keys = Json({"keygen", Dir("team").string()});
  EXPECT_EQ(fs::status(Dir("team.key")).permissions() & fs::perms::group_all, fs::perms::none);
  EXPECT_EQ(fs::status(Dir("team.key")).permissions() & fs::perms::others_all, fs::perms::none);
  const std::string publicKey = keys["publicKey"];
  EXPECT_EQ(holdfasts::test::ReadFileText(Dir("team.pub")), publicKey + "\n");
  EXPECT_EQ(Run({"keygen", Dir("team").string()}).exitCode, 1);  // never replaced without --force

  const fs::path one = BuildVersion("1.0.0", "return {}\n");
  std::ofstream(Dir("not-a-key.pem")) << "-----BEGIN PRIVATE KEY-----\nnope\n-----END PRIVATE KEY-----\n";
  const auto refused = Json({"publish", one.string(), Dir("cdn").string(), "--platform", "Android", "--sign",
                             Dir("not-a-key.pem").string()}, 1);
  EXPECT_NE(refused["error"].get<std::string>().find("is not a signing key"), std::string::npos);
  EXPECT_FALSE(fs::exists(Dir("cdn")));

  const auto published =
      Json({"publish", one.string(), Dir("cdn").string(), "--platform", "Android", "--sign", Dir("team.key").string()});
  const std::string versionFile = published["versionFile"];
  // The statement: this version file's digest, the channel's first release number, an expiry.
  ASSERT_EQ(published["signature"], versionFile + ".default.1.sig");
  const std::string version = holdfasts::test::ReadFileText(Dir("cdn/AssetBundles/Android") / versionFile);
  const std::string text = holdfasts::test::ReadFileText(Dir("cdn/AssetBundles/Android") / (versionFile + ".default.1.sig"));
  using content_format::ReleaseStatement;
  std::string error;
  const auto statement = ReleaseStatement::Parse(text, error);
  ASSERT_TRUE(statement) << error;
  EXPECT_TRUE(statement->VerifiedBy(publicKey));
  EXPECT_EQ(statement->digest, versionFile.substr(0, 32));
  EXPECT_EQ(statement->channel, "default");
  EXPECT_EQ(statement->sequence, 1);
  EXPECT_FALSE(statement->rollback);
  EXPECT_FALSE(statement->ExpiredAt(ReleaseStatement::Now()));
  EXPECT_TRUE(statement->ExpiredAt("2999-01-01T00:00:00Z"));
  ReleaseStatement changed = *statement;
  changed.sequence = 2;  // a number the key never signed
  EXPECT_FALSE(changed.VerifiedBy(publicKey));
  const auto other = Json({"keygen", Dir("other").string()});
  EXPECT_FALSE(statement->VerifiedBy(other["publicKey"].get<std::string>()));
  EXPECT_FALSE(ReleaseStatement::Parse("garbage", error));
  // The endpoint names the statement, and the next signed release of the channel gets the next number.
  EXPECT_NE(holdfasts::test::ReadFileText(Dir("cdn/endpoint.json")).find(versionFile + ".default.1.sig"), std::string::npos);
  const fs::path two = BuildVersion("1.0.1", "return {1}\n");
  const auto second =
      Json({"publish", two.string(), Dir("cdn").string(), "--platform", "Android", "--sign", Dir("team.key").string()});
  EXPECT_EQ(second["signature"], second["versionFile"].get<std::string>() + ".default.2.sig");
  (void)version;
  EXPECT_TRUE(Json({"releases", Dir("cdn").string()})["releases"][0]["signedRelease"].get<bool>());
}

}  // namespace
}  // namespace holdfasts::content::testing

#include <zstd.h>

#include <fstream>
#include <map>

#include "content_fixture.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/json/json.h"
#include "framework/content_format/md5_digest.h"

namespace holdfasts::content::testing {
namespace {

using PublishTest = ContentToolTest;
using VerifyTest = ContentToolTest;

std::string Md5(const fs::path& file) { return holdfasts::content_format::Md5Digest::OfFile(file); }

// A whole zstd frame's content.
std::string ZstdDecode(const std::string& frame) {
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return "(no content size)";
  std::string out(size, '\0');
  const size_t n = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  return ZSTD_isError(n) ? std::string("(not a frame)") : out.substr(0, n);
}

}  // namespace

// Publishing lays every listed file out under "<md5>!<name>" (folder part kept) with its zstd frame
// beside it (decoding to exactly the file), the MD5 list under md5file and the version file (the
// build's record with "compression":"zstd" added) under its text's digest, and records the endpoint
// answer.
TEST_F(PublishTest, LayoutAndEndpointAnswer) {
  Build(MakeFixture(), Dir("out"), {"--ab-url", "http://127.0.0.1:9"});
  const fs::path built = Dir("out/AssetBundles");
  const RunResult r = Run({"publish", Dir("out").string(), Dir("cdn").string(), "--platform", "Android",
                           "--minimum-ver", "3", "--permissions-ver", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const fs::path platform = Dir("cdn/AssetBundles/Android");
  std::set<std::string> expected;
  std::map<std::string, std::string> frames;  // zstd frame name -> the file it must decode to
  for (const std::string name : {"AssetBundles", "assetsmap_bytes.assetbundle", "config_json.assetbundle",
                                 "gamescripts.assetbundle", "ui.assetbundle", "ui/login.assetbundle"}) {
    const size_t slash = name.rfind('/') + 1;
    const std::string remote = name.substr(0, slash) + Md5(built / name) + "!" + name.substr(slash);
    expected.insert(remote);
    expected.insert(remote + ".zst");
    frames[remote + ".zst"] = holdfasts::test::ReadFileText(built / name);
  }
  const std::string md5file = Md5(built / "MD5File.bytes") + "!MD5File.bytes";
  expected.insert(md5file);
  std::string record = holdfasts::test::ReadFileText(built / "version.txt");
  record.insert(record.size() - 1, ",\"compression\":\"zstd\"");
  const std::string versionName = holdfasts::content_format::Md5Digest::OfText(record) + "!version.txt";
  expected.insert(versionName);
  std::set<std::string> actual;
  const auto tree = ReadTree(platform);
  for (const auto& [name, bytes] : tree) actual.insert(name);
  EXPECT_EQ(actual, expected);
  for (const auto& [frame, original] : frames) EXPECT_EQ(ZstdDecode(tree.at(frame)), original) << frame;
  EXPECT_EQ(holdfasts::test::ReadFileText(platform / versionName), record);
  EXPECT_EQ(holdfasts::test::ReadFileText(platform / md5file), holdfasts::test::ReadFileText(built / "MD5File.bytes"));

  const auto state = nuvo::Json::Parse(holdfasts::test::ReadFileText(Dir("cdn/endpoint.json")));
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["Android"].dump(), "{\"ok\":true,\"version\":\"" + versionName +
                                            "\",\"url\":\"http://127.0.0.1:9\",\"minimumVer\":3,\"permissionsVer\":2}");
}

// A later release gets deltas from the release the channel serves: a small script change gives a small
// delta that rebuilds exactly the new bundle from the old one, listed in the deltas file the version
// record names; a file rewritten with other bytes (its delta over 60% of its frame) gets none;
// publishing the release again changes nothing; --previous names a release by its label.
TEST_F(PublishTest, DeltasFromThePreviousRelease) {
  const fs::path src = MakeFixture();
  Build(src, Dir("out1"));
  const std::vector<std::string> first{"publish", Dir("out1").string(), Dir("cdn").string(), "--platform", "Android"};
  ASSERT_EQ(Run(first).exitCode, 0);
  std::ofstream(src / "GameScripts/Lumo/HotfixMain.lua.txt") << "local M = {}\nfunction M.Start() print(1) end\nreturn M\n";
  std::string noise(3000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + i / 13 * 104729) % 251);
  std::ofstream(src / "UI/Login/bg.bytes", std::ios::binary | std::ios::trunc) << noise;
  Build(src, Dir("out2"), {"--version", "2"});
  const std::vector<std::string> second{"publish", Dir("out2").string(), Dir("cdn").string(), "--platform", "Android",
                                        "--json"};
  const RunResult r = Run(second);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto doc = nuvo::Json::Parse(r.out);
  ASSERT_TRUE(doc) << r.out;
  EXPECT_GE((*doc)["deltas"].get<int>(), 1) << r.out;
  EXPECT_GE((*doc)["deltasSkipped"].get<int>(), 1) << r.out;  // the rewritten login bundle

  const fs::path platform = Dir("cdn/AssetBundles/Android");
  const std::string versionFile = (*doc)["versionFile"].get<std::string>();
  const std::string deltasFile = (*doc)["deltasFile"].get<std::string>();
  EXPECT_NE(holdfasts::test::ReadFileText(platform / versionFile).find("\"deltas\":\"" + deltasFile + "\""),
            std::string::npos);
  const std::string oldScripts = Md5(Dir("out1/AssetBundles/gamescripts.assetbundle"));
  const std::string newScripts = Md5(Dir("out2/AssetBundles/gamescripts.assetbundle"));
  const std::string list = holdfasts::test::ReadFileText(platform / deltasFile);
  const std::string delta = oldScripts + "-" + newScripts + "!gamescripts.assetbundle.zpatch";
  const std::string patch = holdfasts::test::ReadFileText(platform / delta);
  EXPECT_NE(list.find("gamescripts.assetbundle|" + oldScripts + "|" + newScripts + "|" + std::to_string(patch.size()) +
                      "\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("login.assetbundle"), std::string::npos) << list;
  // The delta is the new bundle compressed against the old one.
  const std::string reference = holdfasts::test::ReadFileText(Dir("out1/AssetBundles/gamescripts.assetbundle"));
  const std::string wanted = holdfasts::test::ReadFileText(Dir("out2/AssetBundles/gamescripts.assetbundle"));
  std::string rebuilt(wanted.size() + 16, '\0');
  ZSTD_DCtx* context = ZSTD_createDCtx();
  ZSTD_DCtx_refPrefix(context, reference.data(), reference.size());
  const size_t n = ZSTD_decompressDCtx(context, rebuilt.data(), rebuilt.size(), patch.data(), patch.size());
  ZSTD_freeDCtx(context);
  ASSERT_FALSE(ZSTD_isError(n)) << ZSTD_getErrorName(n);
  EXPECT_EQ(rebuilt.substr(0, n), wanted);
  EXPECT_LT(patch.size(), holdfasts::test::ReadFileText(platform / (newScripts + "!gamescripts.assetbundle.zst")).size());

  const auto tree = ReadTree(Dir("cdn"));
  const RunResult again = Run(second);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(nuvo::Json::Parse(again.out).value()["versionFile"], versionFile);
  EXPECT_EQ(ReadTree(Dir("cdn")).size(), tree.size());

  // Against the first release by its label: the same deltas; a label never published is refused.
  const std::string label = (*nuvo::Json::Parse(Run({"publish", Dir("out1").string(), Dir("cdn").string(), "--platform",
                                                      "Android", "--json"}).out))["version"];
  auto named = second;
  named.insert(named.end(), {"--previous", label});
  const RunResult byLabel = Run(named);
  ASSERT_EQ(byLabel.exitCode, 0) << byLabel.err;
  EXPECT_EQ(nuvo::Json::Parse(byLabel.out).value()["deltasFile"], deltasFile);
  auto unknown = second;
  unknown.insert(unknown.end(), {"--previous", "9.9.9"});
  const RunResult refused = Run(unknown);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--previous 9.9.9"), std::string::npos) << refused.err;
}

// Publishing again changes nothing; another platform and a newer build add to what is there.
TEST_F(PublishTest, IdempotentAndKeepsEarlierContent) {
  const fs::path src = MakeFixture();
  Build(src, Dir("out"));
  const std::vector<std::string> publish{"publish", Dir("out").string(), Dir("cdn").string(), "--platform", "Android"};
  ASSERT_EQ(Run(publish).exitCode, 0);
  const auto first = ReadTree(Dir("cdn"));
  const RunResult again = Run(publish);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("0 copied"), std::string::npos) << again.out;
  EXPECT_EQ(ReadTree(Dir("cdn")), first);

  // An address other than the build's ab_url is refused, and with --force only warned about.
  const std::vector<std::string> elsewhere{"publish", Dir("out").string(), Dir("cdn").string(), "--platform", "iOS",
                                           "--url", "http://127.0.0.1:7/"};
  const RunResult refused = Run(elsewhere);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("is not the build's ab_url"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadTree(Dir("cdn")), first);
  auto forced = elsewhere;
  forced.push_back("--force");
  const RunResult warned = Run(forced);
  ASSERT_EQ(warned.exitCode, 0) << warned.err;
  EXPECT_NE(warned.err.find("warning: --url http://127.0.0.1:7/ is not the build's ab_url"), std::string::npos)
      << warned.err;
  const auto state = nuvo::Json::Parse(holdfasts::test::ReadFileText(Dir("cdn/endpoint.json")));
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->contains("Android"));
  EXPECT_EQ((*state)["iOS"]["url"], "http://127.0.0.1:7");

  std::ofstream(src / "GameScripts/Lumo/HotfixMain.lua.txt") << "return {}\n";
  Build(src, Dir("out"));
  ASSERT_EQ(Run(publish).exitCode, 0);
  // Content-addressed files stay; only the endpoint's answer moves on to the new version, and the
  // history grows at its end.
  for (const auto& [name, bytes] : first) {
    const std::string now = holdfasts::test::ReadFileText(Dir("cdn") / name);
    if (name == "releases.jsonl") {
      EXPECT_TRUE(now.starts_with(bytes)) << now;
      EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 3) << now;
    } else if (name != "endpoint.json") {
      EXPECT_EQ(now, bytes) << name;
    }
  }
}

// A damaged build, or hostile names in its lists, are refused before anything reaches the CDN.
TEST_F(PublishTest, RefusesDamagedOrHostileBuilds) {
  Build(MakeFixture(), Dir("out"));
  const fs::path built = Dir("out/AssetBundles");
  const std::string goodList = holdfasts::test::ReadFileText(built / "MD5File.bytes");
  const std::string goodVersion = holdfasts::test::ReadFileText(built / "version.txt");
  struct Case {
    std::string list;
    std::string version;
    std::string expected;
  };
  const std::string digest = "0123456789abcdef0123456789abcdef";
  std::string hostileVersion = goodVersion;
  hostileVersion.replace(hostileVersion.find("\"md5file\":\"") + 11, 0, "../");
  const std::vector<Case> cases = {
      {goodList + "../evil.assetbundle|" + digest + "|1\n", "", "refused file name \"../evil.assetbundle\""},
      {goodList + "/etc/passwd|" + digest + "|1\n", "", "absolute path"},
      {"", hostileVersion, "refused md5file name"},
      {goodList + "missing.assetbundle|" + digest + "|1\n", "", "missing.assetbundle: listed but missing"},
  };
  for (const Case& c : cases) {
    std::ofstream(built / "MD5File.bytes", std::ios::trunc) << (c.list.empty() ? goodList : c.list);
    std::ofstream(built / "version.txt", std::ios::trunc) << (c.version.empty() ? goodVersion : c.version);
    // A list changed by hand no longer has the digest its version record names; name it again.
    if (!c.list.empty()) {
      std::string v = goodVersion;
      const std::size_t at = v.find("\"md5file\":\"") + 11;
      v.replace(at, 32, holdfasts::content_format::Md5Digest::OfFile(built / "MD5File.bytes"));
      std::ofstream(built / "version.txt", std::ios::trunc) << v;
    }
    const RunResult r = Run({"publish", Dir("out").string(), Dir("cdn").string(), "--platform", "Android"});
    EXPECT_EQ(r.exitCode, 1) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Dir("cdn"))) << c.expected;
  }
}

// verify passes a fresh build and reports a modified, missing or hostile entry, exiting 1.
TEST_F(VerifyTest, CatchesModifiedAndHostile) {
  Build(MakeFixture(), Dir("out"));
  const fs::path built = Dir("out/AssetBundles");
  const RunResult ok = Run({"verify", built.string()});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_NE(ok.out.find("OK: 6 files"), std::string::npos) << ok.out;

  {
    std::fstream f(built / "ui.assetbundle", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.put('\x7f');
  }
  RunResult bad = Run({"verify", built.string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("ui.assetbundle: MD5"), std::string::npos) << bad.err;

  fs::remove(built / "config_json.assetbundle");
  std::ofstream(built / "MD5File.bytes", std::ios::app) << "../../escape.assetbundle|0123456789abcdef0123456789abcdef|1\n";
  bad = Run({"verify", built.string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("config_json.assetbundle: listed but missing"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("refused file name \"../../escape.assetbundle\""), std::string::npos) << bad.err;
  // The version record now names a list with another digest.
  EXPECT_NE(bad.err.find("version.txt: md5file"), std::string::npos) << bad.err;
}

// A broken version record is reported with the reader's reason, not as a folder without a record.
TEST_F(VerifyTest, BrokenVersionRecordSaysWhy) {
  Build(MakeFixture(), Dir("out"));
  const fs::path built = Dir("out/AssetBundles");
  std::ofstream(built / "version.txt", std::ios::trunc) << "{\"version\": ";
  const RunResult bad = Run({"verify", built.string()});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("version.txt: "), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("holds no version record"), std::string::npos) << bad.err;
}

// A bundle whose bytes match the list but that calls itself by another name is caught.
TEST_F(VerifyTest, CatchesRenamedBundle) {
  Build(MakeFixture(), Dir("out"));
  const fs::path built = Dir("out/AssetBundles");
  fs::rename(built / "config_json.assetbundle", built / "other.assetbundle");
  std::string list = holdfasts::test::ReadFileText(built / "MD5File.bytes");
  list.replace(list.find("config_json.assetbundle"), std::string("config_json.assetbundle").size(), "other.assetbundle");
  std::ofstream(built / "MD5File.bytes", std::ios::trunc) << list;
  const RunResult r = Run({"verify", built.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("calls itself \"config_json.assetbundle\""), std::string::npos) << r.err;
}

// A built scripts bundle whose script does not compile (made after the build, which would refuse it)
// fails the verification and the publication with the script's line.
TEST_F(VerifyTest, CatchesScriptsThatDoNotCompile) {
  Build(MakeFixture(), Dir("out"));
  const fs::path built = Dir("out/AssetBundles");
  nuvo::AssetBundleWriter writer("gamescripts.assetbundle");
  ASSERT_TRUE(writer.AddTextAsset("Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt", std::string_view("return {}\n")));
  ASSERT_TRUE(writer.AddTextAsset("Assets/Resources/GameScripts/ui/login.lua.txt", std::string_view("local a = 1\nif a then\n")));
  const std::optional<nuvo::Bytes> bytes = writer.Build();
  ASSERT_TRUE(bytes);
  std::ofstream(built / "gamescripts.assetbundle", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  // The list (and the version record naming it) follow the new bundle, so only the script is at fault.
  std::string list = holdfasts::test::ReadFileText(built / "MD5File.bytes");
  const auto line = list.find("gamescripts.assetbundle|");
  const auto end = list.find('\n', line);
  list.replace(line, end - line, "gamescripts.assetbundle|" +
                                     holdfasts::content_format::Md5Digest::OfFile(built / "gamescripts.assetbundle") + "|" +
                                     std::to_string((bytes->size() + 1023) / 1024));
  std::ofstream(built / "MD5File.bytes", std::ios::trunc) << list;
  std::string version = holdfasts::test::ReadFileText(built / "version.txt");
  const auto at = version.find("!MD5File.bytes");
  version.replace(at - 32, 32, holdfasts::content_format::Md5Digest::OfText(list));
  std::ofstream(built / "version.txt", std::ios::trunc) << version;

  const RunResult verify = Run({"verify", built.string()});
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_NE(verify.err.find("gamescripts.assetbundle: Assets/Resources/GameScripts/ui/login.lua.txt:3:"), std::string::npos)
      << verify.err;
  EXPECT_EQ(verify.err.find("HotfixMain"), std::string::npos) << "only the broken script is named\n" << verify.err;
  const RunResult publish = Run({"publish", Dir("out").string(), Dir("cdn").string(), "--platform", "Android"});
  EXPECT_EQ(publish.exitCode, 1);
  EXPECT_NE(publish.err.find("login.lua.txt:3:"), std::string::npos) << publish.err;
}

}  // namespace holdfasts::content::testing

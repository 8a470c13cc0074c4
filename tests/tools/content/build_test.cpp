/*
 * Runs the content tool's build command on a fixture tree and judges the result from outside: file
 * names and bytes, the MD5 list, the version record, what the bundles hold, and which trees are
 * refused. Tests create their input with MakeFixture and run the tool through Build or Run, then
 * read the output with ReadTree or the engine's bundle loader. The expected names and lists mirror
 * the fixture tree and its rules file, so a change there has to be matched here.
 */
#include <fstream>
#include <memory>

#include "content_fixture.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/text_asset.h"
#include "engine/io/files.h"
#include "framework/content_format/md5_digest.h"

namespace holdfasts::content::testing {
namespace {

using BuildTest = ContentToolTest;

std::vector<std::string> Lines(const std::string& text) { return nuvo::Files::SplitLines(text); }

}  // namespace

// Building the same tree twice gives the same files, byte for byte, with the documented bundle names.
TEST_F(BuildTest, ReproducibleWithDocumentedNames) {
  const fs::path src = MakeFixture();
  Build(src, Dir("out1"), {"--version", "1.0.2"});
  Build(src, Dir("out2"), {"--version", "1.0.2"});
  // ReadTree gives a map from relative path to bytes, so one comparison covers both the set of
  // files and their contents.
  const auto first = ReadTree(Dir("out1/AssetBundles"));
  EXPECT_EQ(first, ReadTree(Dir("out2/AssetBundles")));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : first) names.push_back(name);
  // The names arrive in the map's byte order: capitals before small letters, and "ui.assetbundle"
  // before "ui/login.assetbundle" because '.' sorts before '/'. The login folder has its own
  // bundle through the fixture's "bundle UI/Login" rule.
  EXPECT_EQ(names, (std::vector<std::string>{"AssetBundles", "MD5File.bytes", "assetsmap_bytes.assetbundle",
                                             "config_json.assetbundle", "gamescripts.assetbundle", "ui.assetbundle",
                                             "ui/login.assetbundle", "version.txt"}));
  // A rebuild into the same folder replaces it and leaves no staging folder behind.
  Build(src, Dir("out1"), {"--version", "1.0.2"});
  EXPECT_EQ(ReadTree(Dir("out1/AssetBundles")), first);
  // This iterator does not descend, so it sees only the direct children of the output folder; any
  // sibling of AssetBundles fails the test.
  for (const auto& e : fs::directory_iterator(Dir("out1"))) EXPECT_EQ(e.path().filename(), "AssetBundles");
}

// MD5File.bytes has one name|md5|size line per bundle file; size is kilobytes rounded up.
TEST_F(BuildTest, Md5ListMatchesFiles) {
  Build(MakeFixture(), Dir("out"));
  const fs::path folder = Dir("out/AssetBundles");
  const std::vector<std::string> lines = Lines(holdfasts::test::ReadFileText(folder / "MD5File.bytes"));
  std::vector<std::string> listed;
  for (const std::string& line : lines) {
    // If the first bar is missing, a is npos and a + 1 wraps to 0, so the second search finds
    // nothing either. The single check on b therefore covers both bars.
    const std::size_t a = line.find('|'), b = line.find('|', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    const std::string name = line.substr(0, a);
    const fs::path file = folder / name;
    listed.push_back(name);
    EXPECT_EQ(line.substr(a + 1, b - a - 1), holdfasts::content_format::Md5Digest::OfFile(file)) << name;
    // Adding 1023 before the division rounds up: 1024 bytes give 1, 1025 bytes give 2.
    EXPECT_EQ(std::stoll(line.substr(b + 1)), static_cast<long long>((fs::file_size(file) + 1023) / 1024)) << name;
  }
  // Neither the list itself nor version.txt is listed. The list cannot hold its own digest, and
  // version.txt names the list by digest.
  EXPECT_EQ(listed, (std::vector<std::string>{"AssetBundles", "assetsmap_bytes.assetbundle", "config_json.assetbundle",
                                              "gamescripts.assetbundle", "ui.assetbundle", "ui/login.assetbundle"}));
}

// version.txt is the compact record, in key order, naming the MD5 list by its digest.
TEST_F(BuildTest, VersionTextExact) {
  // The --ab-url value ends in a slash that the record below must not have, while --app-url keeps
  // its own.
  Build(MakeFixture(), Dir("out"),
        {"--version", "2.0.1", "--base-code", "7", "--app-url", "https://example.org/webpomragame/share/", "--ab-url",
         "http://127.0.0.1:8080/"});
  const fs::path folder = Dir("out/AssetBundles");
  const std::string digest = holdfasts::content_format::Md5Digest::OfFile(folder / "MD5File.bytes");
  EXPECT_EQ(holdfasts::test::ReadFileText(folder / "version.txt"),
            "{\"version\":\"2.0.1\",\"base_code\":\"7\",\"app_url\":\"https://example.org/webpomragame/share/\","
            "\"ab_url\":\"http://127.0.0.1:8080\",\"md5file\":\"" + digest + "!MD5File.bytes\"}");
  // Without --version the label is the MD5 list's digest, so new content always gets a new label.
  Build(MakeFixture("src2"), Dir("out2"));
  // The second tree has the same contents under another folder name, so the first build's digest
  // must come back as its label. This also shows that the source folder's name does not reach the
  // list.
  EXPECT_NE(holdfasts::test::ReadFileText(Dir("out2/AssetBundles/version.txt")).find("{\"version\":\"" + digest + "\""),
            std::string::npos);
}

// The bundles hold the assets at their assets paths; the assets map and the manifest describe them.
TEST_F(BuildTest, BundleContents) {
  Build(MakeFixture(), Dir("out"));
  const fs::path folder = Dir("out/AssetBundles");
  auto scripts = nuvo::AssetBundle::LoadFromFile(folder / "gamescripts.assetbundle");
  // Asserted, not expected, because the lines below dereference the pointer.
  ASSERT_TRUE(scripts);
  EXPECT_EQ(scripts->Name(), "gamescripts.assetbundle");
  auto* main = scripts->LoadAsset<nuvo::TextAsset>("Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Text(), "local M = {}\nfunction M.Start() end\nreturn M\n");

  auto ui = nuvo::AssetBundle::LoadFromFile(folder / "ui.assetbundle");
  ASSERT_TRUE(ui);
  // The texture, its whole-area sprite and the sprite of the rules file.
  EXPECT_EQ(ui->LoadAssetWithSubAssets("Assets/Resources/UI/Main Panel.png").size(), 3u);

  // Asset kinds follow the file endings.
  auto login = nuvo::AssetBundle::LoadFromFile(folder / "ui/login.assetbundle");
  ASSERT_TRUE(login);
  // Gathered by path so that the checks do not depend on the order of the entries.
  std::map<std::string, nuvo::AssetType> kinds;
  for (const auto& e : login->Entries()) kinds[e.path] = e.type;
  EXPECT_EQ(kinds["Assets/Resources/UI/Login/Panel.prefab"], nuvo::AssetType::Prefab);
  EXPECT_EQ(kinds["Assets/Resources/UI/Login/bg.bytes"], nuvo::AssetType::TextAsset);

  auto map = nuvo::AssetBundle::LoadFromFile(folder / "assetsmap_bytes.assetbundle");
  ASSERT_TRUE(map);
  auto* mapText = map->LoadAsset<nuvo::TextAsset>("Assets/Resources/AssetsMap.bytes");
  ASSERT_NE(mapText, nullptr);
  // Each line is bundle|path, with the path relative to Assets/Resources. Paths keep their spaces
  // and capitals although bundle names are lower case, and the map's own bundle has no line.
  EXPECT_EQ(Lines(mapText->Text()),
            (std::vector<std::string>{"config_json.assetbundle|Config.json",
                                      "gamescripts.assetbundle|GameScripts/Lumo/HotfixMain.lua.txt",
                                      "gamescripts.assetbundle|GameScripts/ui/login.lua.txt",
                                      "ui.assetbundle|UI/Main Panel.png", "ui/login.assetbundle|UI/Login/Panel.prefab",
                                      "ui/login.assetbundle|UI/Login/bg.bytes"}));

  // The manifest sits in a bundle named like the folder, without an ending. It does not list
  // itself, so five names are expected where the MD5 list has six.
  auto manifestBundle = nuvo::AssetBundle::LoadFromFile(folder / "AssetBundles");
  ASSERT_TRUE(manifestBundle);
  auto* manifest = manifestBundle->LoadAsset<nuvo::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles(),
            (std::vector<std::string>{"assetsmap_bytes.assetbundle", "config_json.assetbundle",
                                      "gamescripts.assetbundle", "ui.assetbundle", "ui/login.assetbundle"}));
  // The manifest's hash is the MD5 of the whole bundle file, the same value the MD5 list carries.
  for (const std::string& name : manifest->GetAllAssetBundles())
    EXPECT_EQ(manifest->GetAssetBundleHash(name).ToString(), holdfasts::content_format::Md5Digest::OfFile(folder / name));
  // This dependency comes from the "depends" line of the fixture's rules file.
  EXPECT_EQ(manifest->GetDirectDependencies("ui/login.assetbundle"), std::vector<std::string>{"ui.assetbundle"});
}

// Bad trees fail with a clear error, exit 1, and leave an earlier build untouched.
TEST_F(BuildTest, RefusesBadTrees) {
  const fs::path src = MakeFixture();
  Build(src, Dir("out"));
  // Every refused build below aims at this same output folder, so a partial write would show up
  // against this snapshot.
  const auto before = ReadTree(Dir("out/AssetBundles"));
  // A row changes the good tree in one way: rules replaces the rules file, extraFile adds a file,
  // and an empty string leaves that part alone. The expected text must appear in the error output.
  struct Case {
    std::string rules;
    std::string extraFile;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"bundle ../outside\n", "", "refused path \"../outside\""},
      {"bundle /etc\n", "", "absolute path"},
      {"split UI/Nope\n", "", "is not a folder"},
      {"frobnicate UI\n", "", "unknown directive"},
      {"depends ui.assetbundle missing.assetbundle\n", "", "missing.assetbundle"},
      {"", "A b/x.txt", "both give the bundle name ab.assetbundle"},
      {"", "AssetsMap.bytes", "assets map bundle"},
      {"", "UI/bad|name.txt", "\"|\""},
      // A script that does not compile is named with its line.
      {"", "GameScripts/ui/broken.lua.txt", "GameScripts/ui/broken.lua.txt:1:"},
  };
  for (const Case& c : cases) {
    const fs::path bad = Dir("bad");
    // Without this, an extra file from an earlier row would stay and could cause the wrong error.
    fs::remove_all(bad);
    fs::copy(src, bad, fs::copy_options::recursive);
    // Opening the stream truncates the file, so the fixture's own rules are gone, not extended.
    if (!c.rules.empty()) std::ofstream(bad / "bundle-rules.txt") << c.rules;
    if (!c.extraFile.empty()) {
      fs::create_directories((bad / c.extraFile).parent_path());
      std::ofstream(bad / c.extraFile) << "x";
      // The clash needs two folders: "A b" loses its space and capital and becomes "ab", the name
      // the second folder already has.
      if (c.extraFile == "A b/x.txt") {
        fs::create_directories(bad / "ab");
        std::ofstream(bad / "ab/y.txt") << "y";
      }
    }
    const RunResult r = Run({"build", bad.string(), Dir("out").string()});
    EXPECT_EQ(r.exitCode, 1) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(ReadTree(Dir("out/AssetBundles")), before) << c.expected;
  }
  EXPECT_EQ(Run({"build", Dir("nowhere").string(), Dir("out").string()}).exitCode, 1);
  // Output inside the tree, or the tree inside the bundle folder a build replaces, is refused.
  RunResult r = Run({"build", src.string(), (src / "out").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("lies inside the resources folder"), std::string::npos) << r.err;
  // The good build above created this ui folder for the login bundle, so the source exists and the
  // refusal is about its place.
  r = Run({"build", Dir("out/AssetBundles/ui").string(), Dir("out").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("which the build replaces"), std::string::npos) << r.err;
  EXPECT_EQ(ReadTree(Dir("out/AssetBundles")), before);
}

}  // namespace holdfasts::content::testing

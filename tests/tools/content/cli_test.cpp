/*
 * Checks the content tool's command line from outside: help, version and usage errors first, then
 * inspect on good, foreign and hostile files. Each case goes through the fixture's Run and is
 * judged by exit code, output and error text. The codes separate two kinds of failure: 2 for a
 * command line that is wrong, 1 for a valid command whose input is refused.
 */
#include <fstream>

#include "content_fixture.h"
#include "engine/assets/bundle_format.h"

namespace holdfasts::content::testing {
namespace {

using CliTest = ContentToolTest;

}  // namespace

// --help describes every command and exits 0, a command's --help its arguments; --version names the
// program; bad usage exits 2 with a pointer to --help.
TEST_F(CliTest, HelpVersionAndBadUsage) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Only the presence of each word is checked, so the help text can be reworded freely as long as
  // these names stay in it.
  for (const char* word : {"build", "publish", "inspect", "verify", "releases", "rollback", "promote", "keygen",
                           "bundle-rules.txt"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const RunResult publishHelp = Run({"publish", "--help"});
  EXPECT_EQ(publishHelp.exitCode, 0);
  for (const char* word : {"OUT", "CDN", "--platform", "--channel", "--sign", "--force", "--json"})
    EXPECT_NE(publishHelp.out.find(word), std::string::npos) << word;
  const RunResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Just the prefix is compared, so a new version number does not break the test.
  EXPECT_TRUE(version.out.starts_with("holdfasts-content ")) << version.out;

  // Each error in the tool's own words, never the parser library's.
  const struct {
    // Arguments without the program's name, which Run puts in front.
    std::vector<std::string> args;
    // The part of the message between the program's prefix and the closing pointer to --help.
    std::string error;
  } bad[] = {
      {{}, "no command given; the commands are build, publish, inspect, verify, releases, rollback, promote, rollout or keygen"},
      {{"frobnicate"}, "unknown argument \"frobnicate\""},
      {{"build", "only-one"}, "build: missing OUT (the output folder)"},
      {{"build", "a", "b", "--colour", "red"}, "unknown argument \"--colour\""},
      {{"build", "a", "b", "--version"}, "build: --version needs a label"},
      {{"publish", "a", "b"}, "publish: missing --platform TEXT (Android or iOS)"},
      {{"publish", "a", "b", "--platform"}, "publish: --platform needs Android or iOS"},
      {{"publish", "a", "b", "--platform", "android"}, "publish: --platform must be Android or iOS (got android)"},
      {{"publish", "a", "b", "--platform", "Android", "--minimum-ver", "three"},
       "publish: --minimum-ver needs a whole number (got three)"},
      {{"inspect"}, "inspect: missing FILE (a bundle file)"},
      {{"verify", "a", "b"}, "unknown argument \"b\""},
      {{"publish", "a", "b", "--platform", "Android", "--channel", "no/slash"},
       "publish: --channel must be a channel name: letters, digits, - and _, at most 64 (got no/slash)"},
      {{"releases", Dir("nowhere").string()}, "releases: CDN must be an existing folder (got " + Dir("nowhere").string() + ")"},
      {{"rollback", "a", "--platform", "Android"}, "rollback: CDN must be an existing folder (got a)"},
      {{"promote", "a", "--from", "staging"}, "promote: CDN must be an existing folder (got a)"},
      {{"keygen"}, "keygen: missing PREFIX (where the two files go, without their endings)"},
  };
  // The publish rows create no build folder, yet they expect an error about a flag, so usage has
  // to be judged before the build is read.
  for (const auto& c : bad) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.error;
    // The whole error output is compared, so an additional line fails as well as a changed word.
    EXPECT_EQ(r.err, "holdfasts-content: " + c.error + "\nRun 'holdfasts-content --help' to see the flags.\n");
  }
}

// inspect lists a bundle's assets and the manifest's bundles; a file that is no bundle fails clearly.
TEST_F(CliTest, Inspect) {
  Build(MakeFixture(), Dir("out"));
  const RunResult scripts = Run({"inspect", Dir("out/AssetBundles/gamescripts.assetbundle").string()});
  // Stops here on failure and shows the tool's own error, since the text searches below would only
  // fail without a reason.
  ASSERT_EQ(scripts.exitCode, 0) << scripts.err;
  EXPECT_NE(scripts.out.find("bundle: gamescripts.assetbundle"), std::string::npos);
  EXPECT_NE(scripts.out.find("Assets/Resources/GameScripts/ui/login.lua.txt"), std::string::npos);
  const RunResult manifest = Run({"inspect", Dir("out/AssetBundles/AssetBundles").string()});
  ASSERT_EQ(manifest.exitCode, 0) << manifest.err;
  // The five are the assets map, config_json, gamescripts, ui and ui/login; the manifest's own
  // bundle is not counted.
  EXPECT_NE(manifest.out.find("manifest: 5 bundles"), std::string::npos) << manifest.out;
  EXPECT_NE(manifest.out.find("depends on: ui.assetbundle"), std::string::npos) << manifest.out;

  // A real file from the same build, but JSON text. The command line is valid, so the exit code is
  // 1 and not 2.
  const RunResult notBundle = Run({"inspect", Dir("out/AssetBundles/version.txt").string()});
  EXPECT_EQ(notBundle.exitCode, 1);
  EXPECT_NE(notBundle.err.find("not a readable asset bundle"), std::string::npos) << notBundle.err;
}

// Bundles whose own name or asset paths are absolute or climb out with ".." are refused.
TEST_F(CliTest, InspectRefusesHostileNames) {
  // Each row pairs one bad name with one good one, so a refusal can have only one cause.
  struct Case {
    std::string bundleName;
    std::string assetPath;
  };
  for (const Case& c : {Case{"../evil.assetbundle", "Assets/Resources/a.txt"}, Case{"/abs.assetbundle", "Assets/Resources/a.txt"},
                        Case{"ok.assetbundle", "../../a.txt"}, Case{"ok.assetbundle", "/etc/a.txt"}}) {
    nuvo::bundle_format::Entry entry;
    entry.path = c.assetPath;
    // The bundle is serialized directly because the build command refuses a name such as
    // "../outside" itself and could not produce this file.
    const nuvo::Bytes bytes = nuvo::bundle_format::Serialize(c.bundleName, {entry}, {nuvo::Bytes{'x'}});
    const fs::path file = Dir("hostile.assetbundle");
    // The same file is reused for each row, so it is truncated; binary mode keeps the bytes
    // unchanged.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    const RunResult r = Run({"inspect", file.string()});
    EXPECT_EQ(r.exitCode, 1) << c.bundleName << " " << c.assetPath;
    // Either message will do: the name may be refused by the tool's check or already by the bundle
    // reader.
    EXPECT_TRUE(r.err.find("refused") != std::string::npos || r.err.find("not a readable asset bundle") != std::string::npos)
        << r.err;
    // "bundle: " heads the listing of a good bundle, so its absence shows that the hostile name
    // was not listed.
    EXPECT_EQ(r.out.find("bundle: "), std::string::npos) << r.out;
  }
}

}  // namespace holdfasts::content::testing

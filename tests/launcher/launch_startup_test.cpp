// The start routine and the first-run unpacking: the unpacking's progress, a package that lacks a
// file, the scripts bundle missing at start, and a platform without a platform name.

#include "tests/launcher/launch_fixture.h"

namespace launch_test {
namespace {

using Zel_Framework::GameConfig;

class LaunchStartupTest : public LaunchTest {
 protected:
  // Content with three listed files, one in a subfolder.
  TestContent Three() const {
    TestContent c = TestContent::Base("1.0.0", server.Url(), "A");
    c.files["ui/b.assetbundle"] = MakeBundle("ui/b.assetbundle", "UI/b.txt", "b");
    return c;
  }
  // The labels shown while the description was `desc`, without repeats.
  std::vector<std::string> LabelsDuring(const std::string& desc) const {
    std::vector<std::string> labels;
    for (const Screen& s : screens)
      if (s.desc == desc && (labels.empty() || labels.back() != s.percent)) labels.push_back(s.percent);
    return labels;
  }
  int CountLogStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const auto& [type, text] : lines) n += text.starts_with(prefix) ? 1 : 0;
    return n;
  }
};

// A first run with a packaged list of three lines: the bar goes 0%, 33%, 66%, 100%, the subfolder is
// made, the record is written last, and the start goes on to the version check and the login scene.
TEST_F(LaunchStartupTest, FirstRunUnpacksWithProgressInThirds) {
  const TestContent c = Three();
  c.WriteTo(Packaged());
  server.Publish(c);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_EQ(LabelsDuring("正在初始化场景"), (std::vector<std::string>{"0%", "33%", "66%", "100%"}));
  EXPECT_EQ(ReadText(Installed("ui/b.assetbundle")), c.files.at("ui/b.assetbundle"));
  EXPECT_EQ(ReadText(Installed("version.txt")), c.VersionText());
  EXPECT_EQ(ReadText(Installed("MD5File.bytes")), c.Md5List());
  EXPECT_EQ(server.FileRequests(), 0);
}

// Blank lines in the packaged list name no file: they are skipped like every reader of the list
// skips them, and the bar still ends at 100%.
TEST_F(LaunchStartupTest, BlankLinesOfThePackagedListAreSkipped) {
  const TestContent c = Three();
  c.WriteTo(Packaged());
  server.Publish(c);
  TestContent::WriteBytes(Packaged("MD5File.bytes"), "\n" + c.Md5List() + "\r\n\n");
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin() || DialogShown(); })) << LogText();
  ASSERT_TRUE(AtLogin()) << *Dialog();
  EXPECT_EQ(LabelsDuring("正在初始化场景"), (std::vector<std::string>{"0%", "33%", "66%", "100%"}));
  EXPECT_EQ(CountLogStartingWith("正在解包文件"), 3);
  EXPECT_TRUE(dialogMessages.empty());
}

struct MissingCase {
  const char* name;
  const char* file;  // the packaged file that is missing
};

class UnpackingFailureTest : public LaunchStartupTest, public ::testing::WithParamInterface<MissingCase> {};

// A package that lacks a file stops the unpacking with a dialog naming the file and writes no version
// record, so the next start is a first run again; with the file back, "确定" runs the whole unpacking
// again and the start goes on.
TEST_P(UnpackingFailureTest, MissingPackagedFileStopsTheUnpacking) {
  const std::string file = GetParam().file;
  const TestContent c = Three();
  c.WriteTo(Packaged());
  server.Publish(c);
  const std::string saved = ReadText(Packaged(file));
  fs::remove(Packaged(file));
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  const DialogView dialog = *Dialog();
  EXPECT_EQ(dialog.title, "提示");
  EXPECT_NE(dialog.message.find(file), std::string::npos) << dialog;
  EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"取消", "确定"}));
  EXPECT_EQ(Desc(), "正在初始化场景");
  Frames(5);
  EXPECT_FALSE(fs::exists(Installed("version.txt")));
  EXPECT_EQ(server.EndpointRequests(), 0);

  TestContent::WriteBytes(Packaged(file), saved);
  const int unpackedBefore = CountLogStartingWith("正在解包文件0:>");
  ASSERT_TRUE(Press("确定"));
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_EQ(CountLogStartingWith("正在解包文件0:>"), unpackedBefore + 1);
  EXPECT_EQ(ReadText(Installed("version.txt")), c.VersionText());
  EXPECT_EQ(dialogMessages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnpackingFailureTest,
                         ::testing::Values(MissingCase{"ListedFile", "ui/b.assetbundle"},
                                           MissingCase{"List", "MD5File.bytes"},
                                           MissingCase{"VersionRecord", "version.txt"}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// On a later run a scripts bundle gone from the install is no dead end: the scripts cannot start at
// first ("Not fount lua assetbundle"), the update runs, the preload fetches the bundle again like any
// damaged bundle, and the hand-over starts the scripts from it. (A first run without its packaged
// scripts bundle still shows ScriptsBundleMissing.)
TEST_F(LaunchStartupTest, ScriptsBundleMissingOnALaterRunIsFetchedAgain) {
  const TestContent a = ContentA();
  a.WriteTo(Installed());
  server.Publish(a);
  fs::remove(Installed(kScripts));
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_TRUE(Logged("Not fount lua assetbundle"));
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(server.Requests(a.CdnName(kScripts)), 1);
  EXPECT_EQ(ReadText(Installed(kScripts)), a.files.at(kScripts));
  EXPECT_TRUE(Logged("HotfixMain.Start A"));
}

// A platform without a platform name cannot build update addresses: with patching on, a dialog names
// the platform, nothing is asked of the server, and its button quits.
TEST_F(LaunchStartupTest, PlatformWithoutANameShowsItsDialog) {
  const TestContent a = ContentA();
  a.WriteTo(Installed());
  server.Publish(a);
  nuvo::Application::SetPlatform(nuvo::RuntimePlatform::LinuxPlayer);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  Frames(5);
  const DialogView dialog = *Dialog();
  EXPECT_EQ(dialog.title, "提示");
  EXPECT_NE(dialog.message.find("LinuxPlayer"), std::string::npos) << dialog;
  EXPECT_EQ(dialog.buttons, std::vector<std::string>{"确定"});
  EXPECT_EQ(server.EndpointRequests(), 0);
  EXPECT_FALSE(AtLogin());
  ASSERT_TRUE(Press("确定"));
  EXPECT_TRUE(nuvo::Application::QuitRequested());
}

// With patching off no address is built, so a platform without a name still hands over at once
// (scripts from the built-in resources).
TEST_F(LaunchStartupTest, PlatformWithoutANameHandsOverWithPatchingOff) {
  GameConfig::EnablePatch = false;
  nuvo::Application::SetPlatform(nuvo::RuntimePlatform::LinuxPlayer);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); }, 5s)) << LogText();
  EXPECT_TRUE(dialogMessages.empty());
  EXPECT_EQ(server.EndpointRequests(), 0);
  EXPECT_FALSE(fs::exists(Installed()));
}

}  // namespace
}  // namespace launch_test

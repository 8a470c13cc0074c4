// The bundle preload on a later run with nothing to patch: its frames, its label, and a damaged
// bundle repaired from the CDN (or a dialog when it cannot be).

#include <sys/stat.h>

#include <fstream>

#include "tests/launcher/launch_fixture.h"

namespace launch_test {
namespace {

using Zel_Framework::ResourceManager;

class LaunchPreloadTest : public LaunchTest {
 protected:
  // Installs `content` and lets the endpoint name it as current: the start goes straight to the preload.
  void InstallCurrent(const TestContent& content) {
    content.WriteTo(Installed());
    server.Publish(content);
  }
};

// 250 bundle lines: one frame before the list is read, then frames after bundles 1, 101 and 201; the
// label goes 0%, 40%, 80%, 100% and the hand-over follows in the last of those frames. Lines of other
// files (README.txt, a name ending ".AssetBundle") are not loaded.
TEST_F(LaunchPreloadTest, FramesAfterBundles1_101_201AndLabelEndsAt100) {
  TestContent content = TestContent::Base("1.0.0", server.Url(), "A");
  for (int i = 0; content.files.size() < 250; ++i) {
    const std::string name = "b" + std::to_string(1000 + i) + ".assetbundle";
    content.files[name] = MakeBundle(name, "B/" + std::to_string(i) + ".txt", "bundle " + std::to_string(i));
  }
  content.files["README.txt"] = "not a bundle";
  content.files["upper.AssetBundle"] = "not a bundle either";
  InstallCurrent(content);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();

  const auto first = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.desc == "加载资源文件"; });
  ASSERT_NE(first, screens.end());
  std::vector<float> bars;
  std::vector<std::string> labels;
  for (auto it = first; it != screens.end(); ++it) {
    bars.push_back(it->slider);
    labels.push_back(it->percent);
  }
  EXPECT_EQ(bars, (std::vector<float>{0.0f, 100.0f / 250.0f, 200.0f / 250.0f, 1.0f}));
  EXPECT_EQ(labels, (std::vector<std::string>{"0%", "40%", "80%", "100%"}));
  EXPECT_EQ(server.FileRequests(), 0);
  EXPECT_EQ(ResourceManager::Instance()->AssetBundleCount(), 250u);
  EXPECT_EQ(ResourceManager::Instance()->GetAssetBundle("upper.AssetBundle"), nullptr);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 0) << LogText();
  EXPECT_TRUE(Logged("HotfixMain.Start A"));
}

struct BrokenBundleCase {
  const char* name;
  std::function<void(const fs::path& file)> breakIt;
  // The first error line: a file that is not there, is no file or has another size than the list
  // gives is damaged before it is opened as a bundle; one of the listed size is tried first.
  const char* firstError;
};

constexpr const char* kDamaged = "The installed bundle ui/b.assetbundle is damaged; fetching it again";
constexpr const char* kNotLoaded = "load assetbundle error!";

class BrokenPreloadTest : public LaunchPreloadTest, public ::testing::WithParamInterface<BrokenBundleCase> {};

// A damaged installed bundle (gone, not a bundle, one that calls itself by a cached name) is fetched
// again from the CDN before any dialog, and the start-up goes on to the hand-over with the good file.
TEST_P(BrokenPreloadTest, DamagedBundleIsFetchedAgain) {
  TestContent content = ContentA();
  InstallCurrent(content);
  GetParam().breakIt(Installed("ui/b.assetbundle"));
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(server.Requests(content.CdnName("ui/b.assetbundle")), 1);
  EXPECT_EQ(ReadText(Installed("ui/b.assetbundle")), content.files.at("ui/b.assetbundle"));
  EXPECT_NE(ResourceManager::Instance()->GetAssetBundle("ui/b.assetbundle"), nullptr);
  EXPECT_TRUE(Logged("HotfixMain.Start A"));
  const auto error = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.first == nuvo::LogType::Error; });
  ASSERT_NE(error, lines.end());
  EXPECT_EQ(error->second, GetParam().firstError) << LogText();
}

// When the CDN cannot give the file either, the player sees a dialog (never a hang); its "确定"
// tries again, and once the CDN has the file the start-up goes on.
TEST_F(LaunchPreloadTest, UnrepairableBundleAsksAndRetries) {
  TestContent content = ContentA();
  InstallCurrent(content);
  const std::string cdnName = content.CdnName("ui/b.assetbundle");
  fs::remove(Installed("ui/b.assetbundle"));
  server.SetFile(cdnName, "the wrong bytes");
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  EXPECT_EQ(*Dialog(), Failure("资源文件（ui/b.assetbundle）已损坏且修复失败，请检查网络后点击确定重试~"));
  server.SetFile(cdnName, content.files.at("ui/b.assetbundle"));
  ASSERT_TRUE(Press("确定"));
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_EQ(ReadText(Installed("ui/b.assetbundle")), content.files.at("ui/b.assetbundle"));
}

// A list that names a damaged bundle twice: the repair replaces the file before its second line is
// read (the files read ahead are read again after a repair), so it is fetched once.
TEST_F(LaunchPreloadTest, BundleListedTwiceIsRepairedOnce) {
  TestContent content = ContentA();
  InstallCurrent(content);
  const std::string list = ReadText(Installed("MD5File.bytes"));
  const std::size_t line = list.find("ui/b.assetbundle|");
  ASSERT_NE(line, std::string::npos);
  TestContent::WriteBytes(Installed("MD5File.bytes"), list + list.substr(line, list.find('\n', line) + 1 - line));
  fs::remove(Installed("ui/b.assetbundle"));
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_EQ(server.Requests(content.CdnName("ui/b.assetbundle")), 1);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 1) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, BrokenPreloadTest,
    ::testing::Values(BrokenBundleCase{"Missing", [](const fs::path& f) { fs::remove(f); }, kDamaged},
                      BrokenBundleCase{"Grown", [](const fs::path& f) { std::ofstream(f, std::ios::app) << std::string(2048, 'x'); },
                                       kDamaged},
                      BrokenBundleCase{"Folder", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }, kDamaged},
                      // A named pipe is no bundle either, and opening it must not wait for a writer.
                      BrokenBundleCase{"Pipe", [](const fs::path& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
                                       kDamaged},
                      BrokenBundleCase{"NotABundle", [](const fs::path& f) { TestContent::WriteBytes(f, "garbage"); },
                                       kNotLoaded},
                      // A bundle whose own name is one already cached: the cache refuses it.
                      BrokenBundleCase{"NameTaken",
                                       [](const fs::path& f) {
                                         TestContent::WriteBytes(f, MakeBundle("a.assetbundle", "X/x.txt", "x"));
                                       },
                                       kNotLoaded}),
    [](const ::testing::TestParamInfo<BrokenBundleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launch_test

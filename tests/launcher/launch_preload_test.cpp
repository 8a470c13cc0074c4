// The bundle preload on a later run with nothing to patch: its frames, its label, and a bundle that
// does not load.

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
};

class BrokenPreloadTest : public LaunchPreloadTest, public ::testing::WithParamInterface<BrokenBundleCase> {};

// A listed bundle that does not load ends the preload: "load assetbundle error!" and a line naming the
// bundle, no dialog, no hand-over; the bundles before it stay cached.
TEST_P(BrokenPreloadTest, BundleThatDoesNotLoadStopsThePreload) {
  TestContent content = ContentA();
  InstallCurrent(content);
  GetParam().breakIt(Installed("ui/b.assetbundle"));
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return LoggedContaining(nuvo::LogType::Error, "load assetbundle error!"); })) << LogText();
  Frames(10);
  EXPECT_FALSE(AtLogin());
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(Desc(), "加载资源文件");
  EXPECT_TRUE(Logged("load assetbundle error!"));
  EXPECT_TRUE(LoggedContaining(nuvo::LogType::Error, "ui/b.assetbundle")) << LogText();
  // The list's order: a, assetsmap_bytes, gamescripts, then the broken ui/b.
  EXPECT_NE(ResourceManager::Instance()->GetAssetBundle("a.assetbundle"), nullptr);
  EXPECT_NE(ResourceManager::Instance()->GetAssetBundle(kScripts), nullptr);
  EXPECT_EQ(ResourceManager::Instance()->GetAssetBundle("ui/b.assetbundle"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, BrokenPreloadTest,
    ::testing::Values(BrokenBundleCase{"Missing", [](const fs::path& f) { fs::remove(f); }},
                      BrokenBundleCase{"NotABundle", [](const fs::path& f) { TestContent::WriteBytes(f, "garbage"); }},
                      // A bundle whose own name is one already cached: the cache refuses it.
                      BrokenBundleCase{"NameTaken",
                                       [](const fs::path& f) {
                                         TestContent::WriteBytes(f, MakeBundle("a.assetbundle", "X/x.txt", "x"));
                                       }}),
    [](const ::testing::TestParamInfo<BrokenBundleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launch_test

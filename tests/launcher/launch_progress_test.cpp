// The progress bar and percentage label while transfers run: raw progress while the list downloads,
// progress weighted by the listed sizes during the patch, the label truncated toward zero.

#include "tests/launcher/launch_fixture.h"

namespace launch_test {
namespace {

struct ProgressCase {
  const char* name;
  int size1, size2;          // listed sizes (KB) of the patch files p1 and p2
  std::size_t bytes1;        // real size of p1 (p2 is small)
  const char* held;          // the transfer held: "p1", "p2" or "list"
  bool half;                 // held after half of its body (otherwise before any byte)
  float slider;
  const char* percent;
};

class LaunchProgressTest : public LaunchTest, public ::testing::WithParamInterface<ProgressCase> {};

// With one transfer held part-way, the frame tick shows the expected bar and label; let go, the patch
// completes and the preload ends the patch screen at 1 and 100%.
TEST_P(LaunchProgressTest, BarWhileATransferIsHeld) {
  const ProgressCase& c = GetParam();
  const TestContent a = TestContent::Base("1.0.0", server.Url(), "A");
  TestContent b = a;
  b.label = "1.0.1";
  b.files["p1.assetbundle"] = MakeBundle("p1.assetbundle", "P/p1.txt", "p1", c.bytes1);
  b.files["p2.assetbundle"] = MakeBundle("p2.assetbundle", "P/p2.txt", "p2");
  b.listedSizes = {{"p1.assetbundle", c.size1}, {"p2.assetbundle", c.size2}};
  if (b.Md5List().size() % 2 != 0) b.files["pad.bytes"] = "pad";  // an even list, so that half is exact
  a.WriteTo(Installed());
  server.Publish(b);

  const std::string held = std::string(c.held) == "list" ? b.Md5ListName()
                                                         : b.CdnName(std::string(c.held) + ".assetbundle");
  const std::size_t size = std::string(c.held) == "list" ? b.Md5List().size()
                                                         : b.files.at(std::string(c.held) + ".assetbundle").size();
  server.Hold(held, c.half ? size / 2 : 0);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return server.Requests(held) == 1 && Slider() == c.slider; }, 5s))
      << "bar " << Slider() << " label " << Percent() << "\n" << LogText();
  Frames(3);
  EXPECT_FLOAT_EQ(Slider(), c.slider);
  EXPECT_EQ(Percent(), c.percent);
  EXPECT_TRUE(launch->Downloading());

  server.Release();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(screens.back().desc, "加载资源文件");
  EXPECT_EQ(screens.back().slider, 1.0f);
  EXPECT_EQ(screens.back().percent, "100%");
  EXPECT_EQ(ReadText(Installed("p1.assetbundle")), b.files.at("p1.assetbundle"));
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, LaunchProgressTest,
    ::testing::Values(
        // First file of size 30 of a patch of 100, half transferred: 0.15 and 15%.
        ProgressCase{"FirstOf30In100Half", 30, 70, 30 * 1024, "p1", true, 0.15f, "15%"},
        // 999 of 1000 done, the last file not begun: 0.999 shows 99%.
        ProgressCase{"Done999Of1000", 999, 1, 0, "p2", false, 0.999f, "99%"},
        // While the list downloads no patch is sized: the raw progress of that transfer.
        ProgressCase{"ListHalf", 1, 1, 0, "list", true, 0.5f, "50%"}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launch_test

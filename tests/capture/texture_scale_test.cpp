#include "capture/texture_scale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/assets/texture2d.h"

namespace {

using nuvo::Color;
using Band = TextureScale::ThreadData;

// A picture whose every pixel tells where it came from: red = x, green = y, blue = random noise.
std::vector<Color> Numbered(int width, int height) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(0, 1);
  std::vector<Color> colors;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) colors.push_back(Color{float(x), float(y), noise(random), 1});
  return colors;
}

class TextureScaleTest : public ::testing::Test {
 protected:
  void TearDown() override { TextureScale::SetProcessorCount(0); }
};

// One band per processor, never more bands than rows; the caller's last band takes the rows left over.
TEST_F(TextureScaleTest, BandsFollowTheProcessorsAndTheRows) {
  struct Case {
    int processors, newHeight;
    std::vector<Band> bands;
  };
  const std::vector<Case> cases = {
      {4, 450, {{0, 112}, {112, 224}, {224, 336}, {336, 450}}},
      {8, 2, {{0, 1}, {1, 2}}},
      {1, 450, {{0, 450}}},
      {3, 10, {{0, 3}, {3, 6}, {6, 10}}},
      {16, 1, {{0, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextureScale::Bands(c.processors, c.newHeight), c.bands) << c.processors << " processors";
    const std::vector<Color> source = Numbered(8, 8);
    TextureScale::SetProcessorCount(c.processors);
    TextureScale::Bilinear(source, 8, 8, 4, c.newHeight);
    EXPECT_EQ(TextureScale::LastWorkerThreads(), int(c.bands.size()) - 1) << c.processors << " processors";
  }
}

// The bands together cover every row once: any number of threads gives the one-thread picture.
TEST_F(TextureScaleTest, ThreadsChangeNothingInThePicture) {
  const std::vector<Color> source = Numbered(97, 61);
  for (bool bilinear : {true, false}) {
    auto scale = [&] {
      return bilinear ? TextureScale::Bilinear(source, 97, 61, 40, 23) : TextureScale::Point(source, 97, 61, 40, 23);
    };
    TextureScale::SetProcessorCount(1);
    const std::vector<Color> single = scale();
    for (int processors : {2, 5, 23, 64}) {
      TextureScale::SetProcessorCount(processors);
      EXPECT_EQ(scale(), single) << processors << " processors, bilinear " << bilinear;
    }
  }
}

// Full HD to 800 × 450: the ratios are (w - 1) / new width in single precision, and the top-left pixel
// is copied unchanged.
TEST_F(TextureScaleTest, BilinearRatiosAndCorners) {
  const std::vector<Color> source = Numbered(1920, 1080);
  const std::vector<Color> result = TextureScale::Bilinear(source, 1920, 1080, 800, 450);
  EXPECT_FLOAT_EQ(TextureScale::RatioX(), 1919.0f / 800.0f);
  EXPECT_FLOAT_EQ(TextureScale::RatioY(), 1079.0f / 450.0f);
  EXPECT_EQ(result.front(), source.front());

  TextureScale::Point(source, 1920, 1080, 800, 450);
  EXPECT_FLOAT_EQ(TextureScale::RatioX(), 1920.0f / 800.0f);
  EXPECT_FLOAT_EQ(TextureScale::RatioY(), 1080.0f / 450.0f);
}

// Nearest-neighbour 4 × 4 to 2 × 2 takes the source pixels (0, 0), (2, 0), (0, 2) and (2, 2).
TEST_F(TextureScaleTest, PointTakesEverySecondPixel) {
  const std::vector<Color> result = TextureScale::Point(Numbered(4, 4), 4, 4, 2, 2);
  ASSERT_EQ(result.size(), 4u);
  const std::vector<std::pair<float, float>> expected = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(result[i].r, expected[i].first) << i;
    EXPECT_EQ(result[i].g, expected[i].second) << i;
  }
}

// A source one pixel tall or wide has no lower or right-hand neighbour: the edge pixel stands in for
// it, so the result interpolates along the other direction only (and a 1 × 1 source fills everything).
TEST_F(TextureScaleTest, BilinearOnAOnePixelSourceStaysInside) {
  const std::vector<Color> row = TextureScale::Bilinear(Numbered(5, 1), 5, 1, 9, 3);
  ASSERT_EQ(row.size(), 27u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_FLOAT_EQ(row[std::size_t(y * 9 + x)].r, float(x) * 4.0f / 9.0f) << x << "," << y;
      EXPECT_EQ(row[std::size_t(y * 9 + x)].g, 0.0f);
    }

  const std::vector<Color> column = TextureScale::Bilinear(Numbered(1, 5), 1, 5, 2, 9);
  for (int y = 0; y < 9; ++y) EXPECT_FLOAT_EQ(column[std::size_t(y * 2 + 1)].g, float(y) * 4.0f / 9.0f) << y;

  const Color only{0.25f, 0.5f, 0.75f, 1};
  for (const Color& c : TextureScale::Bilinear(std::vector<Color>{only}, 1, 1, 3, 2)) EXPECT_EQ(c, only);
}

// The lerp is not clamped: a factor beyond 1 extrapolates.
TEST_F(TextureScaleTest, ColorLerpIsUnclamped) {
  const Color c = TextureScale::ColorLerpUnclamped(Color{0, 1, 0.5f, 0}, Color{1, 0, 0.5f, 1}, 1.5f);
  EXPECT_EQ(c, (Color{1.5f, -0.5f, 0.5f, 1.5f}));
}

// The texture form resizes the texture itself and fills it; wrong sizes are refused, not read past.
TEST_F(TextureScaleTest, ScalesATextureInPlace) {
  nuvo::Texture2D tex(4, 2);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) tex.SetPixel(x, y, Color{static_cast<float>(x * 85) / 255.0f, 0, 1, 1});
  TextureScale::Bilinear(tex, 7, 3);
  EXPECT_EQ(tex.Width(), 7);
  EXPECT_EQ(tex.Height(), 3);
  EXPECT_EQ(tex.GetImage().Pixel(0, 0)[0], 0);
  EXPECT_EQ(tex.GetImage().Pixel(6, 2)[0], 219);  // 6 * 3/7 = 2.571 source pixels: 170 + 0.571 * 85
  EXPECT_EQ(tex.GetImage().Pixel(3, 1)[2], 255);

  TextureScale::Point(tex, 2, 1);
  EXPECT_EQ(tex.Width(), 2);
  EXPECT_EQ(tex.GetImage().Pixel(1, 0)[0], 109);  // source column 3 of 7: 3 * 3/7 = 1.286 pixels

  EXPECT_THROW(TextureScale::Bilinear(std::vector<Color>(3), 2, 2, 1, 1), std::invalid_argument);
  EXPECT_THROW(TextureScale::Point(std::vector<Color>(4), 2, 2, 0, 1), std::invalid_argument);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/image/jpeg_codec.h"

namespace nuvo {
namespace {

// Smooth colours (JPEG's easy case) with some detail, opaque.
Bitmap Photo(int w, int h) {
  Bitmap image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) * 200 + 20);
      p[3] = 255;
    }
  }
  return image;
}

int MaxDifference(const Bitmap& a, const Bitmap& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

// Sizes survive (odd sizes too, which the chroma subsampling pads), pixels come back close and
// opaque, and a lower quality gives a smaller file.
TEST(JpegCodec, RoundTripAndQuality) {
  for (const auto& [w, h] : {std::pair{64, 36}, std::pair{37, 19}, std::pair{1, 1}}) {
    const Bitmap source = Photo(w, h);
    const auto jpeg = JpegCodec::Encode(source, 90);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(JpegCodec::IsJpeg(*jpeg));
    const auto back = JpegCodec::Decode(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels[3], 255);
    if (w > 8) {
      // The average error stays small; single pixels at the checker edges may differ more.
      long total = 0;
      for (std::size_t i = 0; i < source.pixels.size(); ++i) total += std::abs(source.pixels[i] - back->pixels[i]);
      EXPECT_LT(total / static_cast<long>(source.pixels.size()), 8) << w << "x" << h;
      EXPECT_LT(MaxDifference(source, *back), 160);
    }
  }
  const Bitmap big = Photo(320, 180);
  const auto q40 = JpegCodec::Encode(big, 40);
  const auto q90 = JpegCodec::Encode(big, 90);
  ASSERT_TRUE(q40 && q90);
  EXPECT_LT(q40->size(), q90->size());
}

// Damaged, truncated, oversized or foreign input gives no image and a reason, never a crash.
TEST(JpegCodec, RejectsBadInput) {
  const auto jpeg = *JpegCodec::Encode(Photo(32, 32), 80);
  std::vector<std::vector<std::uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({0xFF, 0xD8, 0xFF});
  inputs.emplace_back(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  auto scrambled = jpeg;
  for (std::size_t i = 20; i < scrambled.size(); i += 7) scrambled[i] = static_cast<std::uint8_t>(i);
  inputs.push_back(scrambled);
  inputs.push_back({'G', 'I', 'F', '8', '9', 'a'});
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string error;
    EXPECT_FALSE(JpegCodec::Decode(inputs[i], &error)) << "input " << i;
    EXPECT_FALSE(error.empty()) << "input " << i;
  }
  std::string error;
  EXPECT_FALSE(JpegCodec::Encode(Bitmap{}, 50, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nuvo

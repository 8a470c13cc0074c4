#include <gtest/gtest.h>

#include <string>

#include "engine/image/png_codec.h"

namespace nuvo {
namespace {

Bitmap Gradient(int w, int h) {
  Bitmap image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 13);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>(255 - x);
    }
  }
  return image;
}

// Encoding then decoding gives the same pixels, including alpha, and encoding is reproducible.
TEST(PngCodec, RoundTrip) {
  const Bitmap source = Gradient(37, 19);
  const auto png = PngCodec::Encode(source);
  ASSERT_TRUE(png);
  EXPECT_EQ(PngCodec::Encode(source), png);
  int w = 0;
  int h = 0;
  ASSERT_TRUE(PngCodec::ReadSize(*png, w, h));
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 19);
  const auto back = PngCodec::Decode(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 19);
  EXPECT_EQ(back->pixels, source.pixels);
}

// Damaged, truncated or oversized input gives no image and a reason, never a crash.
TEST(PngCodec, RejectsBadInput) {
  auto png = *PngCodec::Encode(Gradient(8, 8));
  std::vector<std::vector<std::uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({'n', 'o', 't', ' ', 'p', 'n', 'g'});
  inputs.emplace_back(png.begin(), png.begin() + 30);
  inputs.emplace_back(png.begin(), png.end() - 20);
  auto flipped = png;
  flipped[flipped.size() / 2] ^= 0xFF;
  inputs.push_back(flipped);
  auto huge = png;
  // Width 0x00010000 in the header (CRC left stale: the size check comes first).
  huge[16] = 0;
  huge[17] = 1;
  huge[18] = 0;
  huge[19] = 0;
  inputs.push_back(huge);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string error;
    EXPECT_FALSE(PngCodec::Decode(inputs[i], &error)) << "input " << i;
    EXPECT_FALSE(error.empty()) << "input " << i;
  }
  std::string error;
  EXPECT_FALSE(PngCodec::Encode(Bitmap{}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nuvo

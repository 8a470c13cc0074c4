#include <gtest/gtest.h>

#include "engine/assets/texture2d.h"

namespace nuvo {
namespace {

void Fill(Texture2D& t) {
  std::vector<Color> colors;
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x)
      colors.push_back(Color{x / 255.0f * 10, y / 255.0f * 20, 0.5f, (x + y) % 2 ? 1.0f : 0.0f});
  ASSERT_TRUE(t.SetPixels(colors));
}

// Both formats: byte layout, four-float colours (alpha reads 1 without an alpha channel), single
// pixels, wrong-sized input refused.
TEST(Texture2D, FormatsAndPixels) {
  Texture2D rgb(4, 3, TextureFormat::RGB24, false);
  Texture2D rgba(4, 3, TextureFormat::RGBA32, false);
  EXPECT_EQ(rgb.GetPixelData().size(), 4u * 3 * 3);
  EXPECT_EQ(rgba.GetPixelData().size(), 4u * 3 * 4);
  EXPECT_EQ(rgb.MipmapCount(), 1);
  EXPECT_EQ(Texture2D(64, 16, TextureFormat::RGBA32, true).MipmapCount(), 7);
  Fill(rgb);
  Fill(rgba);
  EXPECT_EQ(rgb.GetPixelData()[3 * 5], 10);  // pixel (1, 1): red = 1 * 10
  EXPECT_EQ(rgb.GetPixelData()[3 * 5 + 1], 20);
  EXPECT_FLOAT_EQ(rgb.GetPixel(1, 0).a, 1.0f);
  EXPECT_FLOAT_EQ(rgba.GetPixel(1, 0).a, 1.0f);
  EXPECT_FLOAT_EQ(rgba.GetPixel(0, 0).a, 0.0f);
  EXPECT_EQ(rgba.GetImage().Pixel(3, 2)[1], 40);
  EXPECT_EQ(rgb.GetImage().Pixel(0, 0)[3], 255);
  rgb.SetPixel(9, 9, Color{1, 0, 0, 1});  // clamped to the corner (3, 2)
  EXPECT_FLOAT_EQ(rgb.GetPixel(3, 2).r, 1.0f);
  EXPECT_FALSE(rgb.SetPixels(std::vector<Color>(5)));
  EXPECT_FALSE(rgb.SetPixelData(std::vector<std::uint8_t>(4 * 3 * 4)));
  EXPECT_TRUE(rgb.SetPixelData(std::vector<std::uint8_t>(4 * 3 * 3, 7)));
  EXPECT_EQ(rgb.GetPixels()[11].r, 7 / 255.0f);
}

// Resize keeps the format; Apply marks a new revision for the GPU copy.
TEST(Texture2D, ResizeAndApply) {
  Texture2D t(8, 8, TextureFormat::RGB24, false);
  const auto revision = t.Revision();
  EXPECT_TRUE(t.Resize(800, 450));
  EXPECT_EQ(t.Width(), 800);
  EXPECT_EQ(t.Format(), TextureFormat::RGB24);
  EXPECT_EQ(t.GetPixelData().size(), 800u * 450 * 3);
  EXPECT_FALSE(t.Resize(0, 4));
  EXPECT_EQ(t.Width(), 800);
  t.Apply();
  EXPECT_GT(t.Revision(), revision);
}

// PNG keeps every channel (RGBA32 back); JPEG comes back RGB24 and close; quality 40 is smaller
// than 90; a corrupt file leaves the texture as it was.
TEST(Texture2D, EncodeAndLoad) {
  Texture2D source(48, 27, TextureFormat::RGBA32, false);
  Fill(source);
  const auto png = source.EncodeToPNG();
  ASSERT_TRUE(png);
  Texture2D fromPng(1, 1);
  ASSERT_TRUE(fromPng.LoadImage(*png));
  EXPECT_EQ(fromPng.Format(), TextureFormat::RGBA32);
  EXPECT_EQ(std::vector(fromPng.GetPixelData().begin(), fromPng.GetPixelData().end()),
            std::vector(source.GetPixelData().begin(), source.GetPixelData().end()));

  Texture2D rgb(320, 180, TextureFormat::RGB24, false);
  Fill(rgb);
  const auto q40 = rgb.EncodeToJPG(40);
  const auto q90 = rgb.EncodeToJPG(90);
  ASSERT_TRUE(q40 && q90);
  EXPECT_LT(q40->size(), q90->size());
  Texture2D fromJpg(1, 1);
  ASSERT_TRUE(fromJpg.LoadImage(*q90));
  EXPECT_EQ(fromJpg.Format(), TextureFormat::RGB24);
  EXPECT_EQ(fromJpg.Width(), 320);
  EXPECT_EQ(fromJpg.Height(), 180);
  EXPECT_NEAR(fromJpg.GetPixel(100, 50).b, 0.5f, 0.05f);

  for (Bytes broken : {Bytes(png->begin(), png->begin() + 40), Bytes(q90->begin(), q90->begin() + 100), Bytes{1, 2}}) {
    std::string error;
    EXPECT_FALSE(fromJpg.LoadImage(broken, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fromJpg.Width(), 320);
  }
}

// With nothing rendering, reading pixels says so instead of inventing a picture.
TEST(Texture2D, ReadPixelsNeedsARenderer) {
  Texture2D t(4, 4);
  std::string error;
  EXPECT_FALSE(t.ReadPixels(Rect{0, 0, 4, 4}, 0, 0, &error));
  EXPECT_NE(error.find("nothing is rendering"), std::string::npos);
}

}  // namespace
}  // namespace nuvo

#include "engine/image/qr_codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/image/png_codec.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;
using nuvo::Bitmap;
using nuvo::QrCodec;

// Texts a game shares: plain, with Latin-1 letters, Chinese, an address, a long one.
const std::vector<std::string> kTexts = {
    "HELLO123", "Grüße, señor", "邀请码：霍德堡 8848", "https://example.com/invite?code=AbC-123&from=qr",
    std::string(600, 'x') + "末尾",
};

std::vector<std::uint8_t> PngOf(const Bitmap& picture) {
  std::optional<std::vector<std::uint8_t>> png = nuvo::PngCodec::Encode(picture);
  EXPECT_TRUE(png);
  return png.value_or(std::vector<std::uint8_t>{});
}

// Runs a tool and returns its standard output; fails the test when it does not end with 0.
std::string RunTool(const TempDir& dir, std::vector<std::string> argv) {
  const auto out = dir / "stdout.txt";
  ChildProcess child(std::move(argv), out, dir / "stderr.txt");
  const std::optional<int> code = child.Wait(std::chrono::seconds(30));
  EXPECT_EQ(code, 0) << ReadFileText(dir / "stderr.txt");
  return ReadFileText(out);
}

// The pictures are exactly the size asked for, black on white, and another program reads them back.
TEST(QrCodec, EncodedPicturesReadBackWithZbar) {
  TempDir dir("qr");
  for (const std::string& text : kTexts) {
    std::string error;
    const std::optional<Bitmap> picture = QrCodec::Encode(text, 256, 256, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 256);
    EXPECT_EQ(picture->height, 256);
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
      ASSERT_TRUE(picture->pixels[i] == 0 || picture->pixels[i] == 255);
      ASSERT_EQ(picture->pixels[i + 3], 255);
    }
    const auto png = PngOf(*picture);
    const auto file = dir.WriteFile("code.png", std::string(png.begin(), png.end()));
    EXPECT_EQ(RunTool(dir, {"/usr/bin/zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file.string()}),
              text + "\n");
    EXPECT_EQ(QrCodec::Decode(*picture), text);
  }
}

// Codes made by another program are read, Chinese included.
TEST(QrCodec, ReadsCodesMadeByQrencode) {
  TempDir dir("qr");
  for (const std::string& text : kTexts) {
    const auto file = dir / "made.png";
    RunTool(dir, {"/usr/bin/qrencode", "-s", "4", "-o", file.string(), text});
    const std::optional<Bitmap> picture = nuvo::PngCodec::Decode(
        [&] { const std::string s = ReadFileText(file); return std::vector<std::uint8_t>(s.begin(), s.end()); }());
    ASSERT_TRUE(picture);
    EXPECT_EQ(QrCodec::Decode(*picture), text);
  }
}

// No code gives nothing; a text too long for any QR code or for the size asked gives the reason.
TEST(QrCodec, NothingFoundAndImpossibleCodes) {
  Bitmap blank(64, 48);
  std::fill(blank.pixels.begin(), blank.pixels.end(), std::uint8_t{255});
  EXPECT_EQ(QrCodec::Decode(blank), std::nullopt);
  EXPECT_EQ(QrCodec::Decode(Bitmap{}), std::nullopt);

  std::string error;
  EXPECT_FALSE(QrCodec::Encode(std::string(8000, 'x'), 256, 256, &error));
  EXPECT_NE(error.find("cannot make a QR code"), std::string::npos) << error;
  EXPECT_FALSE(QrCodec::Encode(std::string(300, 'x'), 40, 40, &error));
  EXPECT_NE(error.find("needs at least"), std::string::npos) << error;
  EXPECT_FALSE(QrCodec::Encode("x", 0, 10, &error));
}

}  // namespace

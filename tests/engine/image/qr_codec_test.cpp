#include "engine/image/qr_codec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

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

// Any bytes read back unchanged: a NUL, invalid UTF-8 and control characters go in byte mode, and
// Chinese and long texts keep their characters.
TEST(QrCodec, BytesReadBackUnchanged) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += static_cast<char>('a' + i % 26);
  const std::vector<std::string> texts = {
      std::string("a\0b", 3),
      std::string("\0", 1),
      "a\xff\xfe" "b",
      "\x80 lone continuation byte",
      std::string("\xe4\xb8", 2) + " cut character",
      "\xc3\xa9\ttab after a Latin-1 letter",
      "\x01\x02\x7f",
      "邀请码：霍德堡 8848",
      std::string("中文\0", 7),
      thousand,
      thousand.substr(0, 500) + std::string(1, '\0') + thousand.substr(501),
  };
  for (const std::string& text : texts) {
    std::string error;
    const std::optional<Bitmap> picture = QrCodec::Encode(text, 256, 256, &error);
    ASSERT_TRUE(picture) << error;
    const std::optional<std::string> read = QrCodec::Decode(*picture);
    ASSERT_TRUE(read) << text.size() << " bytes";
    EXPECT_EQ(*read, text);
  }
}

// A huge picture is read on a copy shrunk to 2048 pixels: the code that fills an 8000 x 8000 picture
// is found, and reading it takes little more memory than the picture itself.
TEST(QrCodec, AHugePictureIsReadOnAShrunkCopy) {
  const std::string text = "https://example.com/invite?code=AbC-123&from=qr 邀请";
  std::string error;
  const std::optional<Bitmap> huge = QrCodec::Encode(text, 8000, 8000, &error);
  ASSERT_TRUE(huge) << error;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(QrCodec::Decode(*huge), text);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is in KiB; reading the full-size picture took more than a gigabyte on top of it.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "KiB more at the peak";
  // A picture not much wider than the limit, wide and flat, reads too.
  const std::optional<Bitmap> wide = QrCodec::Encode(text, 2100, 700, &error);
  ASSERT_TRUE(wide) << error;
  EXPECT_EQ(QrCodec::Decode(*wide), text);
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

// MD5 digests of texts, files and streamed pieces.
#include "framework/content_format/md5_digest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace holdfasts::content_format {
namespace {

// Known digests; a file, a text and the same bytes fed in pieces agree.
TEST(Md5Digest, TextFileAndPiecesAgree) {
  EXPECT_EQ(Md5Digest::OfText(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Digest::OfText("a"), "0cc175b9c0f1b6a831c399e269772661");
  const std::string text(200000, 'x');
  holdfasts::test::TempDir dir("content-format");
  const std::string whole = Md5Digest::OfText(text);
  EXPECT_EQ(Md5Digest::OfFile(dir.WriteFile("big.bin", text)), whole);
  Md5Digest pieces;
  for (std::size_t at = 0; at < text.size(); at += 7000) pieces.Update(std::string_view(text).substr(at, 7000));
  EXPECT_EQ(pieces.Finish(), whole);
  EXPECT_EQ(pieces.Finish(), Md5Digest::OfText(""));  // starts over
  EXPECT_TRUE(Md5Digest::IsDigest(whole));
  EXPECT_FALSE(Md5Digest::IsDigest("0CC175B9C0F1B6A831C399E269772661"));
  EXPECT_THROW(Md5Digest::OfFile(dir / "missing"), std::runtime_error);
}

}  // namespace
}  // namespace holdfasts::content_format

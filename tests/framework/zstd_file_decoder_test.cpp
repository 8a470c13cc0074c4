// The staged file from a zstd frame or a delta: exact bytes with their digest, and every broken frame
// refused with a reason instead of passing for the file.
#include "framework/zstd_file_decoder.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <atomic>
#include <random>
#include <thread>

#include "engine/io/md5_stream.h"
#include "tests/support/temp_dir.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;

// `sized`: the frame's header gives the decoded size (decoded in one go), or not (streamed).
std::string Compress(const std::string& bytes, const std::string* reference = nullptr, bool sized = true) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, sized ? 1 : 0);
  if (reference) {
    ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 24);
    ZSTD_CCtx_refPrefix(context, reference->data(), reference->size());
  }
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  out.resize(ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size()));
  ZSTD_freeCCtx(context);
  return out;
}

// Larger than the decoder's pieces, and only partly compressible.
std::string Payload(unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < 600 * 1024) text += "line " + std::to_string(random() % 5000) + " of the bundle\n";
  return text;
}

std::string Md5(const std::string& text) {
  nuvo::Md5Stream md5;
  md5.Update(text);
  return md5.HexDigest();
}

TEST(ZstdFileDecoderTest, DecompressesAndAppliesDeltasExactly) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "frames that give their size" : "frames that do not");
    TempDir dir;
    const std::string original = Payload(1);
    std::string changed = original;
    changed.replace(300 * 1024, 10, "new text!!");
    dir.WriteFile("file.zst", Compress(original, nullptr, sized));
    dir.WriteFile("old", original);
    dir.WriteFile("file.zpatch", Compress(changed, &original, sized));
    dir.WriteFile("staged", "stale bytes of an earlier attempt");

    const std::string frame = ReadFileText(dir / "file.zst");
    int round = 0;
    for (const auto& source : {ZstdFileDecoder::Frame::InFile(dir / "file.zst"), ZstdFileDecoder::Frame::InMemory(frame, "mem")}) {
      // Into the staged file, or into a staging folder not made yet.
      const std::filesystem::path out = ++round == 1 ? dir / "staged" : dir / "staging/new";
      auto whole = ZstdFileDecoder::Decompress(source, out, 1 << 20);
      ASSERT_TRUE(whole.ok) << whole.error;
      EXPECT_EQ(whole.md5, Md5(original));
      EXPECT_EQ(ReadFileText(out), original);
    }
    const std::string patch = ReadFileText(dir / "file.zpatch");
    for (const auto& source : {ZstdFileDecoder::Frame::InFile(dir / "file.zpatch"), ZstdFileDecoder::Frame::InMemory(patch, "mem")}) {
      auto patched = ZstdFileDecoder::ApplyDelta(dir / "old", source, dir / "staged", 1 << 20);
      ASSERT_TRUE(patched.ok) << patched.error;
      EXPECT_EQ(patched.md5, Md5(changed));
      EXPECT_EQ(ReadFileText(dir / "staged"), changed);
    }
    EXPECT_LT(std::filesystem::file_size(dir / "file.zpatch"), 1000u);
  }
}

// A large file has its digest computed on a second thread while it is written: the same digest.
TEST(ZstdFileDecoderTest, LargeFileDigest) {
  TempDir dir;
  std::string large;
  for (unsigned seed = 10; large.size() < (6u << 20); ++seed) large += Payload(seed);
  dir.WriteFile("large.zst", Compress(large));
  const auto result = ZstdFileDecoder::Decompress(ZstdFileDecoder::Frame::InFile(dir / "large.zst"), dir / "out", 0);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.md5, Md5(large));
  EXPECT_EQ(ReadFileText(dir / "out"), large);
}

// The installed file cut short by another program while its delta is applied: the decode goes on from
// the bytes read at its start (a mapping of the file would kill the process on the first page past
// the new end) and gives the new file exactly.
TEST(ZstdFileDecoderTest, ReferenceCutShortDuringTheApply) {
  TempDir dir;
  std::string original;
  for (unsigned seed = 20; original.size() < (6u << 20); ++seed) original += Payload(seed);
  std::string changed = original;
  for (size_t at = 4096; at < changed.size(); at += 256 * 1024) changed.replace(at, 8, "changed!");
  dir.WriteFile("old", original);
  // A frame that does not give its size streams: its first pieces are written while the rest of the
  // reference is still to be read from.
  dir.WriteFile("file.zpatch", Compress(changed, &original, false));
  std::atomic<bool> done{false};
  std::atomic<bool> cut{false};
  std::thread cutter([&] {
    std::error_code ec;
    while (!done && !cut) {
      if (std::filesystem::file_size(dir / "staged", ec) > 0 && !ec) {
        std::filesystem::resize_file(dir / "old", 0);
        cut = true;
      }
    }
  });
  const auto result = ZstdFileDecoder::ApplyDelta(dir / "old", ZstdFileDecoder::Frame::InFile(dir / "file.zpatch"), dir / "staged", 0);
  done = true;
  cutter.join();
  EXPECT_TRUE(cut) << "the reference was not cut while the delta was applied";
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.md5, Md5(changed));
  EXPECT_EQ(ReadFileText(dir / "staged"), changed);
}

TEST(ZstdFileDecoderTest, RefusesBrokenFrames) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "frames that give their size" : "frames that do not");
    TempDir dir;
    const std::string original = Payload(2);
    const std::string frame = Compress(original, nullptr, sized);
    std::string flipped = frame;
    flipped[flipped.size() / 2] ^= 0x20;
    const struct {
      const char* name;
      std::string frame;
      std::uint64_t cap;
    } cases[] = {
        {"cut off", frame.substr(0, frame.size() / 2), 0},
        {"not a frame", "plain bytes, no zstd here", 0},
        {"a byte flipped", flipped, 0},
        {"two frames", frame + frame, 0},
        {"over the cap", frame, original.size() - 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
      dir.WriteFile("bad.zst", c.frame);
      for (const auto& source : {ZstdFileDecoder::Frame::InFile(dir / "bad.zst"), ZstdFileDecoder::Frame::InMemory(c.frame, "mem")}) {
        const auto result = ZstdFileDecoder::Decompress(source, dir / "staged", c.cap);
        EXPECT_TRUE(!result.ok || result.md5 != Md5(original)) << c.name;
        if (!result.ok) {
          EXPECT_FALSE(result.error.empty()) << c.name;
        }
      }
    }
    // A delta applied to other bytes than its reference.
    const std::string other = Payload(3);
    dir.WriteFile("other", other);
    dir.WriteFile("file.zpatch", Compress(original + "tail", &original));
    const auto wrong = ZstdFileDecoder::ApplyDelta(dir / "other", ZstdFileDecoder::Frame::InFile(dir / "file.zpatch"), dir / "staged", 0);
    EXPECT_TRUE(!wrong.ok || wrong.md5 != Md5(original + "tail"));
    const auto missing = ZstdFileDecoder::ApplyDelta(dir / "absent", ZstdFileDecoder::Frame::InFile(dir / "file.zpatch"), dir / "staged", 0);
    EXPECT_FALSE(missing.ok);
  }
}

}  // namespace
}  // namespace Zel_Framework

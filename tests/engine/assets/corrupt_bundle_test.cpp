#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "assets_test_support.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/text_asset.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using testing_support::ErrorLines;
using testing_support::TempDir;

// A small bundle with two text assets, and helpers that edit its index and re-seal its checksum,
// so that the hostile values reach the reader's checks instead of failing the checksum first.
class CorruptBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    AssetBundleWriter writer("b");
    writer.AddTextAsset("a.txt", std::string_view("hello"));
    writer.AddTextAsset("b.txt", std::string_view("world"));
    good_ = *writer.Build();
  }

  static std::uint32_t Get32(const Bytes& b, std::size_t pos) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[pos + static_cast<std::size_t>(i)];
    return v;
  }
  static void Put32(Bytes& b, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  static void Put64(Bytes& b, std::size_t pos, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // Position of entry `i` in the file (its path length field).
  static std::size_t EntryPos(const Bytes& b, std::size_t i) {
    std::size_t pos = 32;
    pos += 4 + Get32(b, pos);  // bundle name
    pos += 4;                  // count
    for (std::size_t k = 0; k < i; ++k) {
      pos += 4 + Get32(b, pos);  // path
      pos += 4 + Get32(b, pos);  // name
      pos += 4 + 8 + 8 + 4;
    }
    return pos;
  }
  // Field positions inside entry `i`.
  static std::size_t NamePos(const Bytes& b, std::size_t i) { return EntryPos(b, i) + 4 + Get32(b, EntryPos(b, i)); }
  static std::size_t OffsetPos(const Bytes& b, std::size_t i) { return NamePos(b, i) + 4 + Get32(b, NamePos(b, i)) + 4; }
  static void Seal(Bytes& b) {
    const std::uint32_t size = Get32(b, 16);
    Put32(b, 20, bundle_format::Crc32(std::span(b).subspan(32, size)));
  }

  Bytes good_;
};

// The intact bundle opens (the baseline for every case below).
TEST_F(CorruptBundle, IntactBundleOpens) {
  auto bundle = AssetBundle::LoadFromMemory(good_);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("b.txt")->Text(), "world");
}

// A file cut short anywhere (header, name, index, payloads) gives no bundle and a reason; the
// reader logs nothing (its caller reports the failure once).
TEST_F(CorruptBundle, TruncatedAtEveryByte) {
  TempDir dir;
  for (std::size_t length = 0; length < good_.size(); ++length) {
    const Bytes cut(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_TRUE(Files::WriteAllBytes(dir.Path() / "cut.assetbundle", cut));
    ErrorLines errors;
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromFile(dir.Path() / "cut.assetbundle", &error)) << "length " << length;
    EXPECT_FALSE(error.empty()) << "length " << length;
    EXPECT_TRUE(errors.lines.empty()) << "length " << length;
  }
}

// Damaged and hostile headers and indexes: no bundle, and a reason saying what is wrong.
TEST_F(CorruptBundle, HostileInputsTable) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    const char* expected;  // part of the error line
  };
  const std::uint64_t size = good_.size();
  const Case cases[] = {
      {"bad magic", [](Bytes& b) { b[0] = 'X'; }, "bad magic"},
      {"future version", [](Bytes& b) { Put32(b, 8, 2); }, "version 2"},
      {"unknown flags", [](Bytes& b) { Put32(b, 12, 1); }, "flags"},
      {"header claims a longer file", [size](Bytes& b) { Put64(b, 24, size + 1); }, "truncated"},
      {"index size past end", [](Bytes& b) { Put32(b, 16, 0x7FFFFFFF); }, "past the end"},
      {"index bit flip", [](Bytes& b) { b[37] ^= 1; }, "checksum"},
      {"bundle name length past end",
       [](Bytes& b) {
         Put32(b, 32, 0xFFFFFFF0);
         Seal(b);
       },
       "bundle name"},
      {"empty bundle name",
       [](Bytes& b) {
         Put32(b, 32, 0);
         Seal(b);
       },
       ""},
      {"huge asset count",
       [](Bytes& b) {
         Put32(b, 32 + 4 + Get32(b, 32), 0xFFFFFFFF);
         Seal(b);
       },
       "asset count"},
      {"path length past end",
       [](Bytes& b) {
         Put32(b, EntryPos(b, 1), 1000);
         Seal(b);
       },
       "past the end of the index"},
      {"name length overlapping the next fields",
       [](Bytes& b) {
         Put32(b, NamePos(b, 0), Get32(b, NamePos(b, 0)) + 30);
         Seal(b);
       },
       ""},
      {"offset past end",
       [size](Bytes& b) {
         Put64(b, OffsetPos(b, 1), size + 10);
         Seal(b);
       },
       "outside the payload area"},
      {"offset plus size wraps",
       [](Bytes& b) {
         Put64(b, OffsetPos(b, 1) + 8, 0xFFFFFFFFFFFFFFF0ULL);
         Seal(b);
       },
       "outside the payload area"},
      {"payload inside the header",
       [](Bytes& b) {
         Put64(b, OffsetPos(b, 0), 0);
         Seal(b);
       },
       "outside the payload area"},
      {"overlapping payloads",
       [](Bytes& b) {
         Put64(b, OffsetPos(b, 1), Get32(b, OffsetPos(b, 0)) + 2);
         Seal(b);
       },
       "overlap"},
      {"overlapping payloads listed out of offset order",
       [](Bytes& b) {
         const std::uint32_t first = Get32(b, OffsetPos(b, 0));
         Put64(b, OffsetPos(b, 0), first + 3);
         Put64(b, OffsetPos(b, 1), first + 1);
         Seal(b);
       },
       "overlap"},
  };
  for (const Case& c : cases) {
    Bytes bytes = good_;
    c.edit(bytes);
    ErrorLines errors;
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, "hostile", &error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(errors.lines.empty()) << c.what;
  }
}

}  // namespace
}  // namespace nuvo

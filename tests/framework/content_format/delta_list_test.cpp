// The deltas list: what publish writes reads back, and lines that are not a usable offer are skipped.
#include "framework/content_format/delta_list.h"

#include <gtest/gtest.h>

namespace holdfasts::content_format {
namespace {

const std::string kOld = "0123456789abcdef0123456789abcdef";
const std::string kNew = "fedcba9876543210fedcba9876543210";

TEST(DeltaListTest, ReadsWhatItWritesAndSkipsBadLines) {
  const std::vector<DeltaEntry> entries = {{"gamescripts.assetbundle", kOld, kNew, 812}, {"ui/login.assetbundle", kNew, kOld, 7}};
  EXPECT_EQ(DeltaList::Read(DeltaList::Write(entries)), entries);
  const std::string good = "a.assetbundle|" + kOld + "|" + kNew + "|5";
  const std::string text = good + "\r\n" +
                           "../up.assetbundle|" + kOld + "|" + kNew + "|5\n" +   // leaves the folder
                           "b|" + kOld + "|" + kNew + "\n" +                     // no size
                           "c|" + kOld + "|" + kNew + "|5|6\n" +                 // a field too many
                           "d|" + kOld.substr(1) + "|" + kNew + "|5\n" +         // short digest
                           "e|" + std::string(32, 'A') + "|" + kNew + "|5\n" +   // upper case
                           "f|" + kOld + "|" + kNew + "|-5\n" +                   // negative size
                           "\n" + good;
  const auto read = DeltaList::Read(text);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "a.assetbundle");
  EXPECT_EQ(DeltaList::Find(read, "a.assetbundle", kNew)->size, 5u);
  EXPECT_FALSE(DeltaList::Find(read, "a.assetbundle", kOld));
  EXPECT_FALSE(DeltaList::Find(read, "b", kNew));
}

}  // namespace
}  // namespace holdfasts::content_format

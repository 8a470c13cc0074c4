// The assets map's reading and writing.
#include "framework/content_format/assets_map.h"

#include <gtest/gtest.h>

namespace holdfasts::content_format {
namespace {

// "\r\n", empty lines, extra fields and repeats are read; a line without "|" is a problem.
TEST(AssetsMap, ReadAndWrite) {
  const AssetsMapReading reading =
      AssetsMap::Read("ui.assetbundle|UI/Main Panel.png\r\n\nlonely\nui/login.assetbundle|UI/Login/Panel.prefab|x\n"
                      "other.assetbundle|UI/Main Panel.png");
  EXPECT_EQ(reading.entries, (std::vector<AssetsMapEntry>{{"ui.assetbundle", "UI/Main Panel.png"},
                                                         {"ui/login.assetbundle", "UI/Login/Panel.prefab"},
                                                         {"other.assetbundle", "UI/Main Panel.png"}}));
  ASSERT_EQ(reading.problems.size(), 1u);
  EXPECT_EQ(reading.problems[0].line, 3u);
  EXPECT_EQ(reading.problems[0].text, "lonely");
  const std::vector<AssetsMapEntry> entries = {{"a.assetbundle", "A/x.txt"}, {"b.assetbundle", "B/y.png"}};
  EXPECT_EQ(AssetsMap::Write(entries), "a.assetbundle|A/x.txt\nb.assetbundle|B/y.png\n");
  EXPECT_EQ(AssetsMap::Read(AssetsMap::Write(entries)).entries, entries);
}

}  // namespace
}  // namespace holdfasts::content_format

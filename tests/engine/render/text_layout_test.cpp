#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"

namespace nuvo {
namespace {

// The lines of a text at 20 pixels; their count and widths tell where it broke.
std::vector<TextLayout::Line> Break(const std::string& text, float width) {
  Font* font = Font::Default();
  EXPECT_NE(font, nullptr);
  return font != nullptr ? TextLayout::Lines(*font, text, 20, width) : std::vector<TextLayout::Line>{};
}

float WidthOf(const std::string& text) { return TextLayout::PreferredWidth(*Font::Default(), text, 20); }

// The text each line shows.
std::vector<std::string> LineTexts(const std::string& text, float width) {
  std::vector<std::string> texts;
  for (const auto& line : Break(text, width)) texts.push_back(text.substr(line.textBegin, line.textEnd - line.textBegin));
  return texts;
}

// Latin text breaks between words (never inside one that fits), and a line's width leaves out the
// trailing space; "\n" always breaks; unbroken, the preferred width is the widest line.
TEST(TextLayout, LatinBreaksBetweenWords) {
  // "alpha beta" does not fit, "beta gam" does.
  const auto lines = Break("alpha beta gam", WidthOf("alpha beta") - 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].width, WidthOf("alpha"), 1);
  EXPECT_NEAR(lines[1].width, WidthOf("beta gam"), 1);
  EXPECT_EQ(Break("one\ntwo\n", 0).size(), 3u);
  EXPECT_NEAR(WidthOf("short\nmuch longer line"), WidthOf("much longer line"), 1);
  // A word wider than the line breaks inside it rather than overflowing.
  const auto split = Break("abcdefghijklmnopqrstuvwxyz", WidthOf("abcdefghij"));
  EXPECT_GE(split.size(), 3u);
  for (const auto& line : split) EXPECT_LE(line.width, WidthOf("abcdefghij") + 1);
}

// Chinese text breaks between any two characters, but a line never starts with closing punctuation:
// the character before it moves down with it.
TEST(TextLayout, ChineseBreaksAnywhereButBeforeClosingPunctuation) {
  const float glyph = WidthOf("中");
  // Five characters fit; the sixth is "，", which may not start the next line.
  const auto lines = Break("一二三四五，六七", glyph * 5 + 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].width, glyph * 4, 1);           // "一二三四"
  EXPECT_NEAR(lines[1].width, WidthOf("五，六七"), 1);  // "五，六七"
  // Mixed text: a CJK character may follow a Latin word on the next line.
  const auto mixed = Break("本次更新文件约为5KB", glyph * 4 + 1);
  EXPECT_GE(mixed.size(), 2u);
}

// Unicode line breaking: an address breaks after its "/" and never inside a word ("newGameVersi /
// on"), a number stays whole, opening punctuation never ends a line; a word breaks inside only when
// it alone is wider than the line. Every line fits, and the lines together are the text.
TEST(TextLayout, BreaksWhereUnicodeLineBreakingAllows) {
  const std::string url = "HOTUPDATE_DOWNLOAD_URL=http://127.0.0.1:50469/service/newGameVersion/getNewVersion";
  for (const std::string& fits :
       {std::string("HOTUPDATE_DOWNLOAD_URL=http://"), std::string("127.0.0.1:50469/service/newGameVersion/")}) {
    SCOPED_TRACE(fits);
    const float width = WidthOf(fits) + 1;
    const auto lines = LineTexts(url, width);
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      joined += lines[i];
      EXPECT_LE(WidthOf(lines[i]), width) << lines[i];
      if (i + 1 < lines.size()) {
        EXPECT_TRUE(lines[i].ends_with("/")) << lines[i] << " | " << lines[i + 1];
      }
    }
    EXPECT_EQ(joined, url);
  }
  struct Case {
    std::string text;
    std::string fits;  // a text as wide as the line
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"版本 1.0.1 已更新", "版本 1.0", {"版本 ", "1.0.1 已", "更新"}},
      {"一二三四（五）六", "一二三四五", {"一二三四", "（五）六"}},
      {"下载 newGameVersion 中", "newGameVersion", {"下载 ", "newGameVersion ", "中"}},
      {"下载 newGameVersion 中", "newGame", {"下载 ", "newGame", "Version ", "中"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LineTexts(c.text, WidthOf(c.fits) + 1), c.lines) << c.text << " in " << c.fits;
}

}  // namespace
}  // namespace nuvo

// UTF-8 <-> UTF-16 as texts cross the JNI boundary (no JVM needed).

#include <gtest/gtest.h>

#include "engine/bridge/java_strings.h"

namespace {

using nuvo::JavaStrings;

TEST(JavaStringsTest, RoundTripsEveryPlane) {
  const std::string texts[] = {"", "plain", "中文", "😀", "a😀中\xC3\xA9z", std::string("nul\0inside", 10), "\xF4\x8F\xBF\xBF"};
  for (const std::string& text : texts) EXPECT_EQ(JavaStrings::Utf16ToUtf8(JavaStrings::Utf8ToUtf16(text)), text);
  EXPECT_EQ(JavaStrings::Utf8ToUtf16("😀"), u"\xD83D\xDE00");
  EXPECT_EQ(JavaStrings::Utf8ToUtf16("中"), u"\x4E2D");
}

// Bytes that are not UTF-8 and unpaired surrogates become U+FFFD, one each; nothing is dropped silently.
TEST(JavaStringsTest, InvalidInputBecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xFFz", u"a\xFFFDz"},                    // a byte that starts nothing
      {"\xC3", u"\xFFFD"},                        // cut short
      {"\xC0\xAF", u"\xFFFD\xFFFD"},              // overlong "/"
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},    // a surrogate written as UTF-8 (modified UTF-8's way)
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(JavaStrings::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  EXPECT_EQ(JavaStrings::Utf16ToUtf8(u"x\xD83Dy"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(JavaStrings::Utf16ToUtf8(u"\xDE00"), "\xEF\xBF\xBD");
}

}  // namespace

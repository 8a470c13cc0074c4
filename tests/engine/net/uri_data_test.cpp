/*
 * Pins percent-escaping down twice: by exact outputs for chosen texts, and by counting the
 * unreserved bytes among all 256 values.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/uri_data.h"

namespace {

TEST(UriDataTest, EscapesEveryByteOutsideTheUnreservedSet) {
  const struct {
    // A std::string with an explicit length lets the last row begin with a NUL byte.
    std::string text;
    std::string escaped;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"\"quoted\" 'single'", "%22quoted%22%20%27single%27"},
      {"中文", "%E4%B8%AD%E6%96%87"},
      {"?&=+/:#%", "%3F%26%3D%2B%2F%3A%23%25"},
      {"line\nbreak\t", "line%0Abreak%09"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(nuvo::UriData::Escape(c.text), c.escaped) << c.text;
}

TEST(UriDataTest, OnlyLettersDigitsAndFourMarksAreUnreserved) {
  int unreserved = 0;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and loop forever.
  for (int c = 0; c < 256; ++c) unreserved += nuvo::UriData::IsUnreserved(static_cast<unsigned char>(c)) ? 1 : 0;
  EXPECT_EQ(unreserved, 26 + 26 + 10 + 4);
}

}  // namespace

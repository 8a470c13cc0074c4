// The host's lenient reading of a downloaded MD5 list and the error lines it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/download_md5_file.h"
#include "tests/framework/test_helpers.h"

namespace Zel_Framework {
namespace {

using holdfasts_test::LogCapture;

const std::string kA = "0123456789abcdef0123456789abcdef";
const std::string kB = "fedcba9876543210fedcba9876543210";

class MD5DataTest : public ::testing::Test {
 protected:
  void SetUp() override { nuvo::Log::SetConsole(false); }
  void TearDown() override { nuvo::Log::SetConsole(true); }
  LogCapture log;
};

// Line ends, empty lines, extra fields, blanks and signs around sizes, duplicates and malformed lines.
TEST_F(MD5DataTest, ParseTable) {
  struct Case {
    std::string text;
    std::vector<MD5Data> expected;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"a.assetbundle|" + kA + "|12\nui/b.assetbundle|" + kB + "|3\n",
       {{"a.assetbundle", kA, 12}, {"ui/b.assetbundle", kB, 3}},
       {}},
      // Windows line ends and a trailing empty line read like "\n".
      {"a.assetbundle|" + kA + "|12\r\nui/b.assetbundle|" + kB + "|3\r\n\r\n",
       {{"a.assetbundle", kA, 12}, {"ui/b.assetbundle", kB, 3}},
       {}},
      // A byte-order mark, no final line end, empty lines between.
      {"\xEF\xBB\xBF" "a|" + kA + "|1\n\n\nb|" + kB + "|2", {{"a", kA, 1}, {"b", kB, 2}}, {}},
      // Fields after the third are ignored; blanks and a sign around the size are accepted.
      {"a|" + kA + "| 7 |extra|more\nb|" + kB + "|+8\nc|" + kA + "|-0\n",
       {{"a", kA, 7}, {"b", kB, 8}, {"c", kA, 0}},
       {}},
      // A name listed twice: the position of its first line, the values of its last.
      {"a|" + kA + "|1\nb|" + kB + "|2\na|" + kB + "|3\n", {{"a", kB, 3}, {"b", kB, 2}}, {}},
      // Fewer than three fields: an error line with the line, and the line is skipped.
      {"a|" + kA + "\nb|" + kB + "|2\nlonely\n", {{"b", kB, 2}},
       {"md5file item length < 3 :a|" + kA, "md5file item length < 3 :lonely"}},
      // Sizes that are not non-negative 32-bit decimal integers: skipped with an error line.
      {"a|" + kA + "|1.5\nb|" + kB + "|0x10\nc|" + kA + "|\nd|" + kA + "|2147483648\ne|" + kA +
           "|-5\nf|" + kA + "|1 2\ng|" + kA + "|99999999999999999999\nh|" + kA + "|2147483647\n",
       {{"h", kA, 2147483647}},
       {"md5file item size is not an integer :a|" + kA + "|1.5",
        "md5file item size is not an integer :b|" + kB + "|0x10",
        "md5file item size is not an integer :c|" + kA + "|",
        "md5file item size is not an integer :d|" + kA + "|2147483648",
        "md5file item size is not an integer :e|" + kA + "|-5",
        "md5file item size is not an integer :f|" + kA + "|1 2",
        "md5file item size is not an integer :g|" + kA + "|99999999999999999999"}},
      // Only malformed lines: a list, though an empty one.
      {"x\n", {}, {"md5file item length < 3 :x"}},
  };
  for (const Case& c : cases) {
    log.Clear();
    const auto list = DownloadMd5File::ParseList(c.text);
    ASSERT_TRUE(list.has_value()) << c.text;
    EXPECT_EQ(*list, c.expected) << c.text;
    EXPECT_EQ(log.Errors(), c.errors) << c.text;
  }
}

// A text without any line holds no list.
TEST_F(MD5DataTest, EmptyTextHoldsNoList) {
  for (const std::string text : {"", "\n", "\r\n\r\n", "\xEF\xBB\xBF"}) {
    log.Clear();
    EXPECT_FALSE(DownloadMd5File::ParseList(text).has_value());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"md5 file empty!"});
  }
}

// A name that could leave the bundle folder makes the whole list unreadable, naming the line.
TEST_F(MD5DataTest, HostileNamesRefuseTheList) {
  for (const std::string name : {"/etc/passwd", "../outside.assetbundle", "ui/../../x", "ui\\x.assetbundle", "",
                                 "C:/x", "ui//x"}) {
    log.Clear();
    const std::string line = name + "|" + kA + "|1";
    EXPECT_FALSE(DownloadMd5File::ParseList("good|" + kB + "|2\n" + line + "\n").has_value()) << name;
    ASSERT_EQ(log.Errors().size(), 1u) << name;
    EXPECT_NE(log.Errors()[0].find(line), std::string::npos) << log.Errors()[0];
  }
  // A 5,000-character name refuses the list too; its error line is cut at 1 KiB.
  log.Clear();
  EXPECT_FALSE(DownloadMd5File::ParseList("good|" + kB + "|2\n" + std::string(5000, 'n') + "|" + kA + "|1\n"));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("name longer than 1024 bytes"), std::string::npos);
  EXPECT_LT(log.Errors()[0].size(), 1300u);
}

}  // namespace
}  // namespace Zel_Framework

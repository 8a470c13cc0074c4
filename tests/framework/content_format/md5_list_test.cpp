// The MD5 list's three sets of reading rules, the writer and the comparison of two lists.
#include "framework/content_format/md5_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace holdfasts::content_format {
namespace {

const std::string kA = "0123456789abcdef0123456789abcdef";
const std::string kB = "fedcba9876543210fedcba9876543210";

std::vector<std::string> Described(const Md5ListReading& reading) {
  std::vector<std::string> out;
  for (const Md5ListProblem& p : reading.problems) out.push_back(p.Describe());
  return out;
}

// Strict rules: each bad line is one problem naming its line number, and the good lines are kept in order.
TEST(Md5ListStrict, ProblemsNameTheirLines) {
  const std::string text = "a.assetbundle|" + kA + "|12\r\n"    // 1 good, "\r\n" accepted
                           "\n"                                 // 2 empty, skipped
                           "lonely|" + kA + "\n"                // 3 two fields
                           "../x|" + kA + "|1\n"                // 4 unsafe name
                           "b|" + kA.substr(1) + "|1\n"         // 5 short digest
                           "c|" + std::string(32, 'A') + "|1\n" // 6 upper-case digest
                           "d|" + kA + "|-1\n"                  // 7 negative size
                           "e|" + kA + "|1.5\n"                 // 8 not whole
                           "a.assetbundle|" + kB + "|3\n"       // 9 repeated
                           "f|" + kB + "| +4 |extra";           // 10 good: "+", blanks, extra field
  const Md5ListReading reading = Md5List::Read(text, Md5ListMode::Strict);
  EXPECT_EQ(reading.entries, (std::vector<Md5Entry>{{"a.assetbundle", kA, 12}, {"f", kB, 4}}));
  EXPECT_FALSE(reading.refused);
  EXPECT_EQ(Described(reading),
            (std::vector<std::string>{
                "line 3: fewer than three \"|\"-separated fields: lonely|" + kA,
                "line 4: refused file name \"../x\": \"..\" segment",
                "line 5: \"" + kA.substr(1) + "\" is not 32 lower-case hexadecimal digits",
                "line 6: \"" + std::string(32, 'A') + "\" is not 32 lower-case hexadecimal digits",
                "line 7: size \"-1\" is not a kilobyte count",
                "line 8: size \"1.5\" is not a kilobyte count",
                "line 9: \"a.assetbundle\" is listed twice",
            }));
  EXPECT_TRUE(Md5List::Read("", Md5ListMode::Strict).problems.empty());
}

// Names past the limits, or with a control character, are unsafe by both rules: the host refuses
// the whole list (so nothing of it is downloaded), the tools the line. The limits themselves pass.
TEST(Md5List, NameLimitsAndControlCharacters) {
  const std::string segment255(255, 's');
  const std::string segment254(254, 's');
  const std::string name1024 = segment254 + "/" + segment254 + "/" + segment254 + "/" + segment254 + "/" + std::string(4, 'e');
  ASSERT_EQ(name1024.size(), 1024u);
  for (const std::string& good : {segment255, name1024, std::string("ui/Ã¤.assetbundle")}) {
    const Md5ListReading reading = Md5List::Read(good + "|" + kA + "|1\n", Md5ListMode::Lenient);
    EXPECT_FALSE(reading.refused) << good.size();
    EXPECT_EQ(reading.entries.size(), 1u);
  }
  struct Case {
    std::string name;
    std::string why;
  };
  const Case cases[] = {
      {std::string(256, 's'), "path segment longer than 255 bytes"},
      {"ui/" + std::string(256, 's') + "/x", "path segment longer than 255 bytes"},
      {name1024 + "e", "name longer than 1024 bytes"},
      {std::string(5000, 'n'), "name longer than 1024 bytes"},
      {"a\tb", "control character in name"},
      {"a\rb", "control character in name"},
      {"a\x1b[31mb", "control character in name"},
      {"a\x7f", "control character in name"},
  };
  for (const Case& c : cases) {
    const std::string text = "first|" + kB + "|2\n" + c.name + "|" + kA + "|1\n";
    const Md5ListReading lenient = Md5List::Read(text, Md5ListMode::Lenient);
    EXPECT_TRUE(lenient.refused) << c.why;
    EXPECT_TRUE(lenient.entries.empty());
    ASSERT_EQ(lenient.problems.size(), 1u);
    EXPECT_EQ(lenient.problems[0].kind, Md5ListProblem::Kind::UnsafeName);
    EXPECT_EQ(lenient.problems[0].detail, c.why);
    const Md5ListReading strict = Md5List::Read(text, Md5ListMode::Strict);
    EXPECT_EQ(strict.entries.size(), 1u) << c.why;
    ASSERT_EQ(strict.problems.size(), 1u);
    EXPECT_EQ(strict.problems[0].detail, c.why);
  }
}

// Lenient rules refuse a whole list for one unsafe name, or for a text without lines.
TEST(Md5ListLenient, RefusesUnsafeNamesAndEmptyTexts) {
  const Md5ListReading unsafe = Md5List::Read("good|" + kB + "|2\n/etc/passwd|" + kA + "|1\n", Md5ListMode::Lenient);
  EXPECT_TRUE(unsafe.refused);
  EXPECT_TRUE(unsafe.entries.empty());
  ASSERT_EQ(unsafe.problems.size(), 1u);
  EXPECT_EQ(unsafe.problems[0].kind, Md5ListProblem::Kind::UnsafeName);
  EXPECT_EQ(unsafe.problems[0].line, 2u);
  for (const std::string text : {"", "\n", "\r\n\r\n", "\xEF\xBB\xBF"}) {
    const Md5ListReading empty = Md5List::Read(text, Md5ListMode::Lenient);
    EXPECT_TRUE(empty.refused);
    ASSERT_EQ(empty.problems.size(), 1u);
    EXPECT_EQ(empty.problems[0].kind, Md5ListProblem::Kind::Empty);
  }
  // The digest is taken as it stands; a repeated name keeps its first position and its last values.
  const Md5ListReading read = Md5List::Read("a|X|1\nb|" + kB + "|2\na|" + kA + "|3\n", Md5ListMode::Lenient);
  EXPECT_EQ(read.entries, (std::vector<Md5Entry>{{"a", kA, 3}, {"b", kB, 2}}));
}

// Preload rules: every non-empty line in order, repeats kept, missing fields empty, sizes read
// from their leading digits; a lone "\r" ends a line; never a problem.
TEST(Md5ListPreload, ReadsEveryLineInOrder) {
  const std::string text = "\xEF\xBB\xBF" "b.assetbundle|" + kB + "|7\r"
                           "a.assetbundle|" + kA + "|12kb\r\n\r\n"
                           "notes.txt|" + kA + "|1\n"
                           "b.assetbundle|" + kA + "|x\n"
                           "only.assetbundle\n"
                           "../odd.assetbundle|" + kA + "|2";
  const Md5ListReading reading = Md5List::Read(text, Md5ListMode::Preload);
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(reading.entries, (std::vector<Md5Entry>{{"b.assetbundle", kB, 7},
                                                    {"a.assetbundle", kA, 12},
                                                    {"notes.txt", kA, 1},
                                                    {"b.assetbundle", kA, 0},
                                                    {"only.assetbundle", "", 0},
                                                    {"../odd.assetbundle", kA, 2}}));
  std::vector<std::string> bundles;
  for (const Md5Entry& e : Md5List::ReadForPreload(text, ".assetbundle")) bundles.push_back(e.name);
  EXPECT_EQ(bundles, (std::vector<std::string>{"b.assetbundle", "a.assetbundle", "b.assetbundle", "only.assetbundle",
                                               "../odd.assetbundle"}));
  EXPECT_EQ(Md5List::ReadForPreload(text).size(), 6u);
}

// The preload picks its bundle lines by the name's extension, found without making a path of the
// name: the same as std::filesystem::path's on every shape of name a list may hold.
TEST(Md5ListPreload, ExtensionIsThatOfAPath) {
  for (const char* name : {"a.assetbundle", "ui/login.assetbundle", "a.ASSETBUNDLE", ".assetbundle", "ui/.assetbundle",
                           "a..assetbundle", "..assetbundle", "a.b/c", "a/", "a/.", "a/..", ".", "..", "", "noext",
                           "a.assetbundle/", "a\\b.assetbundle", "x.tar.gz", "/abs.assetbundle", "a.assetbundle."}) {
    EXPECT_EQ(Md5List::Extension(name), std::filesystem::path(name).extension().string()) << '"' << name << '"';
  }
}

// New and changed entries in remote order; a digest differing only in letter case counts as changed;
// sizes are not compared and local-only entries are left alone.
TEST(Md5List, Differences) {
  std::string upper = kA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<Md5Entry> local = {{"same", kA, 1}, {"case", kA, 1}, {"changed", kA, 1}, {"localonly", kA, 1}};
  const std::vector<Md5Entry> remote = {{"new", kB, 5}, {"same", kA, 99}, {"case", upper, 1}, {"changed", kB, 1}};
  EXPECT_EQ(Md5List::Differences(remote, local),
            (std::vector<Md5Entry>{{"new", kB, 5}, {"case", upper, 1}, {"changed", kB, 1}}));
  EXPECT_TRUE(Md5List::Differences(local, local).empty());
}

// Write gives what every mode reads back; sizes round up to kilobytes.
TEST(Md5List, WriteRoundTripAndKiloBytes) {
  const std::vector<Md5Entry> entries = {{"a.assetbundle", kA, 12}, {"ui/b.assetbundle", kB, 3}};
  const std::string text = Md5List::Write(entries);
  EXPECT_EQ(text, "a.assetbundle|" + kA + "|12\nui/b.assetbundle|" + kB + "|3\n");
  for (const Md5ListMode mode : {Md5ListMode::Strict, Md5ListMode::Lenient, Md5ListMode::Preload})
    EXPECT_EQ(Md5List::Read(text, mode).entries, entries);
  // A negative size is no size a file can have: the host's reading drops the line as a problem.
  const std::vector<Md5Entry> negative = {{"a", kA, -3}};
  EXPECT_TRUE(Md5List::Read(Md5List::Write(negative), Md5ListMode::Lenient).entries.empty());
  EXPECT_EQ(Md5List::KiloBytes(0), 0);
  EXPECT_EQ(Md5List::KiloBytes(1), 1);
  EXPECT_EQ(Md5List::KiloBytes(1024), 1);
  EXPECT_EQ(Md5List::KiloBytes(1025), 2);
}

}  // namespace
}  // namespace holdfasts::content_format

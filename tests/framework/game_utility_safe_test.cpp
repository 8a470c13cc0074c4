#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "framework/game_utility.h"
#include "test_helpers.h"

namespace fs = std::filesystem;
using holdfasts_test::LogCapture;
using holdfasts_test::ReadFile;
using holdfasts_test::TempDir;
using holdfasts_test::WriteFile;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// No temporary file of a replacing write is left behind in `folder`.
void ExpectNoTempFiles(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().rfind(".tmp"), std::string::npos) << e.path();
}

}  // namespace

// Empty paths and missing sources return the neutral value at once, without a log line.
TEST(GameUtilitySafe, NeutralResultsWithoutLogging) {
  TempDir dir;
  const std::string missing = dir.Path("missing.txt");
  LogCapture log;
  EXPECT_FALSE(GameUtility::SafeWriteAllBytes("", Bytes("x")));
  EXPECT_FALSE(GameUtility::SafeWriteAllLines("", {"x"}));
  EXPECT_FALSE(GameUtility::SafeWriteAllText("", "x"));
  EXPECT_EQ(GameUtility::SafeReadAllBytes(""), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllBytes(missing), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllLines(missing), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllText(missing), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllText(dir.Path()), std::nullopt);  // a folder is no file
  EXPECT_TRUE(GameUtility::SafeClearDir(""));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(""));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(dir.Path("nofolder")));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(""));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(missing));
  EXPECT_FALSE(GameUtility::SafeRenameFile("", dir.Path("b")));
  EXPECT_FALSE(GameUtility::SafeCopyFile("", dir.Path("b")));
  EXPECT_FALSE(GameUtility::SafeCopyFile(missing, dir.Path("b")));
  EXPECT_FALSE(fs::exists(dir.Path("b")));
  EXPECT_TRUE(log.Lines().empty());
}

// Writes create the folder chain, replace existing (even read-only) files and read back exactly.
TEST(GameUtilitySafe, WriteAndReadBack) {
  TempDir dir;
  const std::string text = dir.Path("a/b/c/text.txt");
  ASSERT_TRUE(GameUtility::SafeWriteAllText(text, "héllo"));
  EXPECT_EQ(ReadFile(text), "héllo");
  fs::permissions(text, fs::perms::owner_read);
  ASSERT_TRUE(GameUtility::SafeWriteAllText(text, "second"));
  EXPECT_EQ(*GameUtility::SafeReadAllText(text), "second");

  const std::string bin = dir.Path("bin/data.bytes");
  const std::vector<std::uint8_t> bytes{0, 1, 0xff, '\n', 0};
  ASSERT_TRUE(GameUtility::SafeWriteAllBytes(bin, bytes));
  EXPECT_EQ(GameUtility::SafeReadAllBytes(bin), bytes);

  const std::string lines = dir.Path("lines.txt");
  ASSERT_TRUE(GameUtility::SafeWriteAllLines(lines, {"one", "", "three"}));
  EXPECT_EQ(ReadFile(lines), "one\n\nthree\n");
  EXPECT_EQ(GameUtility::SafeReadAllLines(lines), (std::vector<std::string>{"one", "", "three"}));
  ExpectNoTempFiles(dir.Path("a/b/c"));
  ExpectNoTempFiles(dir.Path());
}

// Reading as text drops a byte-order mark and splits lines at CRLF, LF and CR.
TEST(GameUtilitySafe, TextReadingRules) {
  TempDir dir;
  const std::string f = dir.Path("t.txt");
  WriteFile(f, "\xEF\xBB\xBF" "a\r\nb\nc\rd\r\n");
  EXPECT_EQ(GameUtility::SafeReadAllLines(f), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(*GameUtility::SafeReadAllText(f), "a\r\nb\nc\rd\r\n");
  WriteFile(f, "x\n\n");
  EXPECT_EQ(GameUtility::SafeReadAllLines(f), (std::vector<std::string>{"x", ""}));

  // An empty file gives the empty text, after "---------" and a line with the path and the length.
  WriteFile(f, "");
  LogCapture log;
  EXPECT_EQ(GameUtility::SafeReadAllText(f), std::optional<std::string>(""));
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "---------");
  EXPECT_EQ(log.Lines()[0].type, nuvo::LogType::Log);
  EXPECT_EQ(log.Lines()[1].text, "SafeReadAllText path = " + f + ", length = 0");
  EXPECT_EQ(GameUtility::SafeReadAllLines(f), std::vector<std::string>{});
}

// Rename replaces the target; a missing source leaves the target alone; renaming onto itself keeps the file.
TEST(GameUtilitySafe, RenameAndCopy) {
  TempDir dir;
  const std::string a = dir.Path("a.txt"), b = dir.Path("b.txt");
  WriteFile(a, "new");
  WriteFile(b, "old");
  fs::permissions(b, fs::perms::owner_read);
  EXPECT_TRUE(GameUtility::SafeRenameFile(a, b));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadFile(b), "new");
  EXPECT_TRUE(GameUtility::SafeRenameFile(a, b));
  EXPECT_EQ(ReadFile(b), "new");
  EXPECT_TRUE(GameUtility::SafeRenameFile(b, b));
  EXPECT_EQ(ReadFile(b), "new");

  const std::string c = dir.Path("deep/er/c.txt");
  EXPECT_TRUE(GameUtility::SafeCopyFile(b, c));
  EXPECT_EQ(ReadFile(c), "new");
  WriteFile(b, "newer");
  EXPECT_TRUE(GameUtility::SafeCopyFile(b, c));
  EXPECT_EQ(ReadFile(c), "newer");
  // Copying a file onto itself keeps its content.
  EXPECT_TRUE(GameUtility::SafeCopyFile(c, c));
  EXPECT_EQ(ReadFile(c), "newer");
  ExpectNoTempFiles(dir.Path("deep/er"));
}

// ClearDir empties (or creates) a folder; DeleteDir and DeleteFile remove, read-only content included.
TEST(GameUtilitySafe, ClearAndDelete) {
  TempDir dir;
  const std::string folder = dir.Path("bundles");
  WriteFile(folder + "/x/y.assetbundle", "x");
  fs::permissions(folder + "/x/y.assetbundle", fs::perms::owner_read);
  EXPECT_TRUE(GameUtility::SafeClearDir(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(GameUtility::SafeClearDir(dir.Path("fresh/one")));
  EXPECT_TRUE(fs::is_directory(dir.Path("fresh/one")));
  WriteFile(folder + "/f.txt", "x");
  EXPECT_TRUE(GameUtility::SafeDeleteFile(folder + "/f.txt"));
  EXPECT_FALSE(fs::exists(folder + "/f.txt"));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(folder));
  EXPECT_FALSE(fs::exists(folder));
}

// Each failing Safe operation logs exactly its documented error line, returns its neutral value and
// leaves the existing target as it was.
TEST(GameUtilitySafe, ErrorLines) {
  TempDir dir;
  const std::string file = dir.Path("plain.txt");
  const std::string folder = dir.Path("afolder");
  WriteFile(file, "plain");
  WriteFile(folder + "/inside.txt", "inside");
  const std::string underFile = file + "/sub/x.txt";  // a path through a regular file

  struct Case {
    std::string name;
    std::function<bool()> run;  // true when the neutral failure value came back
    std::string expectedPrefix;
  };
  const std::vector<Case> cases = {
      {"SafeWriteAllBytes", [&] { return !GameUtility::SafeWriteAllBytes(folder, Bytes("x")); },
       "SafeWriteAllBytes failed! path = " + folder + " with err = "},
      {"SafeWriteAllLines", [&] { return !GameUtility::SafeWriteAllLines(underFile, {"x"}); },
       "SafeWriteAllLines failed! path = " + underFile + " with err = "},
      {"SafeWriteAllText", [&] { return !GameUtility::SafeWriteAllText(folder, "x"); },
       "SafeWriteAllText failed! path = " + folder + " with err = "},
      {"SafeClearDir", [&] { return !GameUtility::SafeClearDir(underFile); },
       "SafeClearDir failed! path = " + underFile + " with err = "},
      {"SafeRenameFile", [&] { return !GameUtility::SafeRenameFile(file, folder); },
       "SafeRenameFile failed! path = " + file + " with err: "},
      {"SafeCopyFile", [&] { return !GameUtility::SafeCopyFile(file, folder); },
       "SafeCopyFile failed! formFile = " + file + ", toFile = " + folder + ", with err = "},
      {"SafeCopyFile", [&] { return !GameUtility::SafeCopyFile(file, underFile); },
       "SafeCopyFile failed! formFile = " + file + ", toFile = " + underFile + ", with err = "},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_TRUE(c.run()) << c.name;
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_TRUE(errors[0].starts_with(c.expectedPrefix)) << errors[0];
    EXPECT_GT(errors[0].size(), c.expectedPrefix.size()) << "the cause is missing: " << errors[0];
  }
  EXPECT_EQ(ReadFile(file), "plain");
  EXPECT_EQ(ReadFile(folder + "/inside.txt"), "inside");
  ExpectNoTempFiles(dir.Path());
  ExpectNoTempFiles(folder);
}

// Deleting from a folder the user may not change fails with its error line (not provokable as the superuser).
TEST(GameUtilitySafe, PermissionErrorLine) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser passes every permission check";
  TempDir dir;
  const std::string locked = dir.Path("locked");
  WriteFile(locked + "/f.txt", "x");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  LogCapture log;
  EXPECT_FALSE(GameUtility::SafeDeleteFile(locked + "/f.txt"));
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_TRUE(log.Errors()[0].starts_with("SafeDeleteFile failed! path = " + locked + "/f.txt with err: "));
  EXPECT_TRUE(fs::exists(locked + "/f.txt"));
}

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/atomic_file.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nuvo-io-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  fs::path dir_;
};

// Writing replaces the whole file and leaves no temporary file behind.
TEST_F(FilesTest, AtomicWriteReplacesFile) {
  const fs::path target = dir_ / "version.txt";
  ASSERT_TRUE(Files::WriteAllText(target, "old contents"));
  ASSERT_TRUE(Files::WriteAllText(target, "new"));
  EXPECT_EQ(Files::ReadAllText(target), "new");
  EXPECT_EQ(EntryCount(), 1u);
}

// A write that fails part-way (file size limit) leaves the old file untouched and no temporary file.
TEST_F(FilesTest, FailedWriteLeavesOldFile) {
  const fs::path target = dir_ / "MD5File.bytes";
  ASSERT_TRUE(Files::WriteAllText(target, "a|b|1\n"));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = Files::WriteAllText(target, std::string(4096, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_EQ(Files::ReadAllText(target), "a|b|1\n");
  EXPECT_EQ(EntryCount(), 1u);
}

// A streamed write that is dropped before Commit leaves the old file and removes its temporary file.
TEST_F(FilesTest, AbandonedStreamLeavesOldFile) {
  const fs::path target = dir_ / "ui" / "a.assetbundle";
  ASSERT_TRUE(Files::CreateParentFolders(target));
  ASSERT_TRUE(Files::WriteAllText(target, "old"));
  {
    AtomicFile file(target);
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_EQ(file.TempPath().parent_path(), target.parent_path());
    EXPECT_TRUE(file.Write(std::string_view("partial")));
    EXPECT_TRUE(fs::exists(file.TempPath()));
  }
  EXPECT_EQ(Files::ReadAllText(target), "old");
  EXPECT_EQ(Files::ListFiles(dir_)->size(), 1u);

  AtomicFile file(target);
  ASSERT_TRUE(file.Write(std::string_view("whole")));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(file.BytesWritten(), 5u);
  EXPECT_EQ(Files::ReadAllText(target), "whole");
}

// Reads and writes into places that do not work give none/false with a reason naming the path.
TEST_F(FilesTest, ErrorsNameTheProblem) {
  std::string error;
  EXPECT_FALSE(Files::ReadAllBytes(dir_ / "missing", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(Files::ReadAllText(dir_, &error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_FALSE(Files::WriteAllText(dir_ / "no" / "such" / "x.txt", "x", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // Renaming over a folder fails; the folder stays and the temporary file is gone.
  fs::create_directory(dir_ / "taken");
  EXPECT_FALSE(Files::WriteAllText(dir_ / "taken", "x", &error));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
  EXPECT_EQ(EntryCount(), 1u);
}

// Text reads drop a byte-order mark; empty files read as empty, not none.
TEST_F(FilesTest, ReadsTextAndLines) {
  ASSERT_TRUE(Files::WriteAllText(dir_ / "bom.txt", "\xEF\xBB\xBFhello\r\nworld"));
  EXPECT_EQ(Files::ReadAllText(dir_ / "bom.txt"), "hello\r\nworld");
  EXPECT_EQ(Files::ReadAllLines(dir_ / "bom.txt"), (std::vector<std::string>{"hello", "world"}));
  ASSERT_TRUE(Files::WriteAllText(dir_ / "empty.txt", ""));
  EXPECT_EQ(Files::ReadAllText(dir_ / "empty.txt"), "");
  const std::vector<std::string> lines{"a", "", "b"};
  ASSERT_TRUE(Files::WriteAllLines(dir_ / "lines.txt", lines));
  EXPECT_EQ(Files::ReadAllText(dir_ / "lines.txt"), "a\n\nb\n");
  EXPECT_EQ(Files::ReadAllLines(dir_ / "lines.txt"), lines);
}

// Line splitting at every kind of line break.
TEST(SplitLines, Table) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"\r\n", {""}},
      {"\n\nx", {"", "", "x"}},
      {"a\r", {"a"}},
      {"\xEF\xBB\xBFz", {"z"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Files::SplitLines(text), expected) << "text: " << testing::PrintToString(std::string(text));
  }
}

// Folder walks list files (or folders) sorted, recursively or one level.
TEST_F(FilesTest, ListsFilesAndFolders) {
  for (const char* name : {"b.txt", "a/x.png", "a/deep/y.txt", "c/z"}) {
    ASSERT_TRUE(Files::CreateParentFolders(dir_ / name));
    ASSERT_TRUE(Files::WriteAllText(dir_ / name, name));
  }
  fs::create_directory_symlink(dir_ / "a", dir_ / "link");
  const auto all = Files::ListFiles(dir_);
  ASSERT_TRUE(all);
  std::vector<std::string> names;
  for (const auto& p : *all) names.push_back(fs::relative(p, dir_).generic_string());
  EXPECT_EQ(names, (std::vector<std::string>{"a/deep/y.txt", "a/x.png", "b.txt", "c/z"}));
  EXPECT_EQ((*all)[0].string().rfind(dir_.string(), 0), 0u);
  EXPECT_EQ(Files::ListFiles(dir_, false)->size(), 1u);
  EXPECT_EQ(Files::ListFolders(dir_)->size(), 3u);
  std::string error;
  EXPECT_FALSE(Files::ListFiles(dir_ / "b.txt", true, &error));
  EXPECT_FALSE(error.empty());
}

// Copy and move replace their target whole; copying onto itself keeps the file; a missing source
// names itself and leaves the target alone.
TEST_F(FilesTest, CopyAndMoveReplaceTheTarget) {
  const fs::path from = dir_ / "from.bytes";
  const fs::path to = dir_ / "to.bytes";
  ASSERT_TRUE(Files::WriteAllText(from, "new"));
  ASSERT_TRUE(Files::WriteAllText(to, "old contents"));
  ASSERT_TRUE(Files::CopyFile(from, to));
  EXPECT_EQ(Files::ReadAllText(to), "new");
  ASSERT_TRUE(Files::CopyFile(to, to));
  EXPECT_EQ(Files::ReadAllText(to), "new");
  std::string error;
  EXPECT_FALSE(Files::CopyFile(dir_ / "missing", to, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_EQ(Files::ReadAllText(to), "new");
  ASSERT_TRUE(Files::WriteAllText(from, "moved"));
  ASSERT_TRUE(Files::MoveFile(from, to));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(Files::ReadAllText(to), "moved");
  EXPECT_EQ(EntryCount(), 1u);
}

// A folder goes with its read-only contents; a link inside it is removed, not followed.
TEST_F(FilesTest, DeleteFolderRemovesEverythingButFollowsNoLink) {
  const fs::path kept = dir_ / "kept" / "file.txt";
  ASSERT_TRUE(Files::CreateParentFolders(kept));
  ASSERT_TRUE(Files::WriteAllText(kept, "kept"));
  const fs::path doomed = dir_ / "doomed";
  ASSERT_TRUE(Files::CreateParentFolders(doomed / "inner" / "x.txt"));
  ASSERT_TRUE(Files::WriteAllText(doomed / "inner" / "x.txt", "x"));
  fs::permissions(doomed / "inner" / "x.txt", fs::perms::owner_read);
  fs::permissions(doomed / "inner", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory_symlink(dir_ / "kept", doomed / "link");
  ASSERT_TRUE(Files::DeleteFolder(doomed));
  EXPECT_FALSE(fs::exists(doomed));
  EXPECT_EQ(Files::ReadAllText(kept), "kept");
  std::string error;
  EXPECT_FALSE(Files::DeleteFolder(dir_ / "missing", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nuvo

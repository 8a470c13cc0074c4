// The patch install in a temporary bundle folder: the commit's moves, the journal a kill leaves
// finished by the next start, the previous install put back, orphans of interrupted writes removed.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/patch_install.h"
#include "tests/support/temp_dir.h"

namespace Zel_Framework {
namespace {

namespace fs = std::filesystem;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;

class PatchInstallTest : public ::testing::Test {
 protected:
  PatchInstallTest() : install(dir.Path()) {
    dir.WriteFile("a.assetbundle", "old a");
    dir.WriteFile("ui/b.assetbundle", "old b");
    dir.WriteFile("MD5File.bytes", "a.assetbundle|aaaa|1\nui/b.assetbundle|bbbb|1\n");
    dir.WriteFile("version.txt", "old record");
  }
  // Stages a file as a download would, under its digest.
  void Stage(const std::string& md5, const std::string& text) {
    fs::create_directories(install.StagingFolder());
    std::ofstream(install.StagedPath(md5), std::ios::binary) << text;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir.Path()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  PatchInstall install;
};

// The staged files, the list and the record take their places; the replaced ones wait aside until
// the new version has started, and nothing else stays behind.
TEST_F(PatchInstallTest, CommitMovesEverythingAndKeepsThePrevious) {
  Stage("a2a2", "new a");
  Stage("c3c3", "new c");
  dir.WriteFile("f00d!MD5File.bytes", "a.assetbundle|a2a2|1\nui/b.assetbundle|bbbb|1\nc.assetbundle|c3c3|1\n");
  std::string error;
  ASSERT_TRUE(install.Commit({{"a.assetbundle", "a2a2", 1}, {"c.assetbundle", "c3c3", 1}}, dir / "f00d!MD5File.bytes",
                             "new record", error))
      << error;
  EXPECT_EQ(ReadFileText(dir / "a.assetbundle"), "new a");
  EXPECT_EQ(ReadFileText(dir / "c.assetbundle"), "new c");
  EXPECT_EQ(ReadFileText(dir / "ui/b.assetbundle"), "old b");
  EXPECT_EQ(ReadFileText(dir / "version.txt"), "new record");
  EXPECT_EQ(Files(), (std::vector<std::string>{".patch/previous/MD5File.bytes", ".patch/previous/a.assetbundle",
                                               ".patch/previous/version.txt", "MD5File.bytes", "a.assetbundle",
                                               "c.assetbundle", "ui/b.assetbundle", "version.txt"}));
  ASSERT_TRUE(install.HasPrevious());

  // The new version failed to start: the previous one comes back whole, the added file goes.
  ASSERT_TRUE(install.RestorePrevious());
  EXPECT_FALSE(install.HasPrevious());
  EXPECT_EQ(ReadFileText(dir / "a.assetbundle"), "old a");
  EXPECT_EQ(ReadFileText(dir / "version.txt"), "old record");
  EXPECT_EQ(Files(), (std::vector<std::string>{"MD5File.bytes", "a.assetbundle", "ui/b.assetbundle", "version.txt"}));
}

// A patch big enough that its files are synced side by side, into folders the bundle folder and the
// previous install do not have yet: every file arrives, the one it replaced goes aside.
TEST_F(PatchInstallTest, ManyFilesIntoNewFolders) {
  std::vector<MD5Data> entries{{"ui/b.assetbundle", "b2b2", 1}};
  Stage("b2b2", "new b");
  std::string list = "a.assetbundle|aaaa|1\nui/b.assetbundle|b2b2|1\n";
  for (int i = 0; i < 200; ++i) {
    const std::string name = "many/" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".assetbundle";
    const std::string md5 = "d" + std::to_string(i);
    Stage(md5, "file " + std::to_string(i));
    entries.push_back({name, md5, 1});
    list += name + "|" + md5 + "|1\n";
  }
  dir.WriteFile("f00d!MD5File.bytes", list);
  std::string error;
  ASSERT_TRUE(install.Commit(entries, dir / "f00d!MD5File.bytes", "new record", error)) << error;
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(ReadFileText(dir / ("many/" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".assetbundle")),
              "file " + std::to_string(i));
  EXPECT_EQ(ReadFileText(dir / "ui/b.assetbundle"), "new b");
  EXPECT_EQ(ReadFileText(dir / ".patch/previous/ui/b.assetbundle"), "old b");
  EXPECT_FALSE(fs::exists(install.StagingFolder()));
  EXPECT_FALSE(fs::exists(dir / ".patch/journal"));
}

// A commit whose staged file is missing changes nothing: no staging folder at all, one staged file
// of two, a folder in the staged file's place.
TEST_F(PatchInstallTest, NothingChangesWhenAFileIsNotStaged) {
  enum class Staging { None, OtherFileOnly, FolderInPlace };
  for (const Staging staging : {Staging::None, Staging::OtherFileOnly, Staging::FolderInPlace}) {
    SCOPED_TRACE(static_cast<int>(staging));
    if (staging != Staging::None) Stage("b2b2", "new b");
    if (staging == Staging::FolderInPlace) fs::create_directories(install.StagedPath("a2a2"));
    dir.WriteFile("f00d!MD5File.bytes", "x");
    std::string error;
    EXPECT_FALSE(install.Commit({{"ui/b.assetbundle", "b2b2", 1}, {"a.assetbundle", "a2a2", 1}},
                                dir / "f00d!MD5File.bytes", "new record", error));
    EXPECT_EQ(error, staging == Staging::None ? "ui/b.assetbundle is not staged" : "a.assetbundle is not staged");
    EXPECT_EQ(ReadFileText(dir / "a.assetbundle"), "old a");
    EXPECT_EQ(ReadFileText(dir / "ui/b.assetbundle"), "old b");
    EXPECT_EQ(ReadFileText(dir / "version.txt"), "old record");
    EXPECT_FALSE(fs::exists(dir / ".patch/journal"));
  }
}

// A kill after some of a journal's moves: the next start finishes the rest (a step already done is
// skipped, a target a folder took the place of is replaced), and orphans of interrupted writes go.
TEST_F(PatchInstallTest, RecoverFinishesAnInterruptedCommit) {
  Stage("c3c3", "new c");
  dir.WriteFile(".patch/staging/version.txt", "new record");
  dir.WriteFile("f00d!MD5File.bytes", "new list");
  fs::create_directories(dir / "c.assetbundle" / "damage");  // a folder in a file's place
  // The first move (a.assetbundle) happened before the kill.
  dir.WriteFile(".patch/previous/a.assetbundle", "old a");
  dir.WriteFile("a.assetbundle", "new a");
  dir.WriteFile(".patch/journal",
                "holdfasts patch journal 1\n"
                "move|.patch/staging/a2a2|a.assetbundle\n"
                "move|.patch/staging/c3c3|c.assetbundle\n"
                "move|f00d!MD5File.bytes|MD5File.bytes\n"
                "move|.patch/staging/version.txt|version.txt\n"
                "end\n");
  dir.WriteFile("ui/b.assetbundle.0123456789ab.tmp", "torn");
  dir.WriteFile("a.assetbundle.4242-7.part", "torn");
  EXPECT_TRUE(install.Recover());
  EXPECT_EQ(ReadFileText(dir / "a.assetbundle"), "new a");
  EXPECT_EQ(ReadFileText(dir / "c.assetbundle"), "new c");
  EXPECT_EQ(ReadFileText(dir / "MD5File.bytes"), "new list");
  EXPECT_EQ(ReadFileText(dir / "version.txt"), "new record");
  EXPECT_FALSE(fs::exists(dir / ".patch/journal"));
  EXPECT_FALSE(fs::exists(dir / "ui/b.assetbundle.0123456789ab.tmp"));
  EXPECT_FALSE(fs::exists(dir / "a.assetbundle.4242-7.part"));
  EXPECT_FALSE(install.Recover()) << "nothing left to finish";

  // A journal cut short (never written whole) is not acted on.
  dir.WriteFile(".patch/journal", "holdfasts patch journal 1\nmove|x|a.assetbundle\n");
  EXPECT_FALSE(install.Recover());
  EXPECT_EQ(ReadFileText(dir / "a.assetbundle"), "new a");
}

// Only the names of interrupted writes and of an uncommitted list go; names that merely look alike stay.
TEST_F(PatchInstallTest, RecoverRemovesOnlyTheNamesOfInterruptedWrites) {
  const std::vector<std::string> gone = {"a.assetbundle.0123456789ab.tmp", "ui/x.fedcba987654.tmp", "a.b.4242-7.part",
                                         "ui/a.1-22.download",
                                         "0123456789abcdef0123456789abcdef!MD5File.bytes"};
  const std::vector<std::string> kept = {"a.tmp", "a.0123456789AB.tmp", "a.0123456789a.tmp", ".0123456789ab.tmp",
                                         "a.12-x.part", "a.-1.part", "a.1-.part", "4242-7.part", "a.4242-7.parts",
                                         "0123456789abcdef0123456789abcdef!MD5File.bytes.old",
                                         "0123456789ABCDEF0123456789abcdef!MD5File.bytes",
                                         "ui/0123456789abcdef0123456789abcdef!MD5File.bytes", "MD5File.bytes"};
  for (const auto* names : {&gone, &kept})
    for (const std::string& name : *names) dir.WriteFile(name, "x");
  install.Recover();
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Staged leftovers of another change list go; the bad version is remembered until cleared.
TEST_F(PatchInstallTest, StagedLeftoversAndTheBadVersion) {
  Stage("keep", "1");
  Stage("stale", "2");
  install.RemoveStagedExcept({"keep"});
  EXPECT_TRUE(fs::exists(install.StagedPath("keep")));
  EXPECT_FALSE(fs::exists(install.StagedPath("stale")));

  EXPECT_FALSE(install.BadVersion());
  install.RecordBadVersion("abcd!version.txt");
  EXPECT_EQ(install.BadVersion(), "abcd!version.txt");
  install.ClearBadVersion();
  EXPECT_FALSE(install.BadVersion());
}

}  // namespace
}  // namespace Zel_Framework

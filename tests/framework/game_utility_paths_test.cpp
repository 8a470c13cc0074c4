/*
 * Checks the path and folder helpers of GameUtility, first as plain text conversions and then
 * against real files. The text cases need no disk, though the asset path case depends on the
 * application data path, which is shared state and is swapped for the duration of the test. The
 * folder cases each build a small tree under their own TempDir, call the helper and compare what
 * it returns or what is left on disk. Listings are compared as whole vectors, so their order is
 * checked along with their content.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "framework/game_utility.h"
#include "test_helpers.h"

using holdfasts_test::TempDir;
using holdfasts_test::WriteFile;

// Path texts: separators are converted, nothing is collapsed, extensions are lower case with their dot.
TEST(GameUtilityPaths, PathTexts) {
  EXPECT_EQ(GameUtility::FormatToNuvoPath("a\\b\\c"), "a/b/c");
  EXPECT_EQ(GameUtility::FormatToSysFilePath("a/b/c"), "a\\b\\c");
  EXPECT_EQ(GameUtility::CombineToNuvoPath("a\\b", "c"), "a/b/c");
  // The joiner adds its own slash even when the left part already ends in one.
  EXPECT_EQ(GameUtility::CombineToNuvoPath("a/", "c"), "a//c");
  // Only a dot in the last path segment counts, with either separator ending a folder name, so
  // "dir.d/file" has no extension. A dot with nothing after it gives the empty text, not ".".
  const std::vector<std::pair<std::string, std::string>> extensions = {
      {"ui/Icon.PNG", ".png"}, {"a/b.tar.gz", ".gz"}, {"noext", ""},   {"dir.d/file", ""},
      {"dir\\x.Lua", ".lua"},  {"trailing.", ""},     {".hidden", ".hidden"}};
  for (const auto& [path, ext] : extensions) EXPECT_EQ(GameUtility::GetFileExtension(path), ext) << path;
}

// A full path under the application data path becomes an assets path; any other path gives none.
TEST(GameUtilityPaths, FullPathToAssetPath) {
  const std::string old = nuvo::Application::DataPath();
  nuvo::Application::SetDataPath("/game/Data");
  EXPECT_EQ(GameUtility::FullPathToAssetPath("/game/Data/Resources/a.png"), "Assets/Resources/a.png");
  // Separators are converted before the prefix is compared, so a backslash path still matches the
  // data path.
  EXPECT_EQ(GameUtility::FullPathToAssetPath("\\game\\Data\\x"), "Assets/x");
  EXPECT_EQ(GameUtility::FullPathToAssetPath("/other/Data/x"), std::nullopt);
  nuvo::Application::SetDataPath(old);
}

// Listings walk every subfolder, filter by extension list or wildcard, and give none for an empty path.
TEST(GameUtilityPaths, FolderListings) {
  TempDir dir;
  const std::string root = dir.Path("tree");
  for (const char* f : {"a.png", "b.PNG", "c.Png", "d.txt", "sub/e.lua.txt", "sub/deep/f.png", "sub/deep/g", "h.pngx"})
    WriteFile(root + "/" + f, "x");

  const auto all = GameUtility::GetAllFilesInFolder(root);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 8u);
  for (const std::string& p : *all) EXPECT_TRUE(p.starts_with(root + "/")) << p;

  // Strips the root and its slash, keeping the list's order. The list must hold a value, since it
  // is dereferenced unchecked.
  auto names = [&](const std::optional<std::vector<std::string>>& list) {
    std::vector<std::string> out;
    for (const std::string& p : *list) out.push_back(p.substr(root.size() + 1));
    return out;
  };
  const std::vector<std::string> png{".png"};
  EXPECT_EQ(names(GameUtility::GetSpecifyFilesInFolder(root, png)),
            (std::vector<std::string>{"a.png", "b.PNG", "c.Png", "sub/deep/f.png"}));
  // The flag inverts the filter: of the eight files, these are the four the previous call left
  // out.
  EXPECT_EQ(names(GameUtility::GetSpecifyFilesInFolder(root, png, true)),
            (std::vector<std::string>{"d.txt", "h.pngx", "sub/deep/g", "sub/e.lua.txt"}));
  // The list is matched exactly: an upper-case entry matches nothing.
  EXPECT_TRUE(GameUtility::GetSpecifyFilesInFolder(root, std::vector<std::string>{".PNG"})->empty());

  EXPECT_EQ(names(GameUtility::GetSpecifyFilesInFolder(root, std::string("*.txt"))),
            (std::vector<std::string>{"d.txt", "sub/e.lua.txt"}));
  // The wildcard is matched against the file name alone, so the nested f.png fits "?.png". Unlike
  // the extension list it respects case, which leaves out b.PNG and c.Png.
  EXPECT_EQ(names(GameUtility::GetSpecifyFilesInFolder(root, std::string("?.png"))),
            (std::vector<std::string>{"a.png", "sub/deep/f.png"}));
  EXPECT_EQ(names(GameUtility::GetSpecifyFilesInFolder(root, std::string("*"))).size(), 8u);

  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(""), std::nullopt);
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder("", std::string("*")), std::nullopt);
  EXPECT_EQ(GameUtility::GetAllDirsInFolder(root), (std::vector<std::string>{root + "/sub", root + "/sub/deep"}));
  // Listing failures reach the caller.
  EXPECT_ANY_THROW(GameUtility::GetAllFilesInFolder(dir.Path("missing")));
}

// Folder helpers create missing chains and DeleteDirectory removes read-only content without following links.
TEST(GameUtilityPaths, FolderHelpers) {
  TempDir dir;
  GameUtility::CheckFileAndCreateDirWhenNeeded(dir.Path("x/y/z/file.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("x/y/z")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x/y/z/file.txt")));
  GameUtility::CheckDirAndCreateWhenNeeded(dir.Path("p/q"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("p/q")));
  GameUtility::CheckDirAndCreateWhenNeeded("");

  WriteFile(dir.Path("keep/outside.txt"), "keep");
  WriteFile(dir.Path("del/ro.txt"), "x");
  WriteFile(dir.Path("del/sub/ro2.txt"), "x");
  std::filesystem::permissions(dir.Path("del/ro.txt"), std::filesystem::perms::owner_read);
  // On POSIX, removing an entry needs write permission on its folder, so ro2.txt can't be deleted
  // by an ordinary user until that permission is restored.
  std::filesystem::permissions(dir.Path("del/sub"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::create_directory_symlink(dir.Path("keep"), dir.Path("del/link"));
  GameUtility::DeleteDirectory(dir.Path("del"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("del")));
  EXPECT_EQ(holdfasts_test::ReadFile(dir.Path("keep/outside.txt")), "keep");
}

#include "tools/server/static_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace holdfasts::server {
namespace {

using holdfasts::test::TempDir;

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("secret.txt", "outside the CDN");
    dir.WriteFile("cdn/AssetBundles/Android/abc!version.txt", "v");
    dir.WriteFile("cdn/AssetBundles/Android/ui/x!main.assetbundle", "b");
    dir.WriteFile("cdn/endpoint.json", "{}");
    std::filesystem::create_symlink(dir / "secret.txt", dir / "cdn/AssetBundles/link.txt");
    files = std::make_unique<StaticFiles>(dir / "cdn");
  }
  TempDir dir;
  std::unique_ptr<StaticFiles> files;
};

// Paths inside the tree resolve to their files, also with doubled or "." segments.
TEST_F(StaticFilesTest, ResolvesFilesOfTheTree) {
  for (const char* path : {"/AssetBundles/Android/abc!version.txt", "//AssetBundles/./Android/abc!version.txt"}) {
    const auto r = files->Resolve(path);
    EXPECT_EQ(r.result, StaticFiles::Result::Found) << path;
    EXPECT_EQ(r.file, files->Root() / "AssetBundles/Android/abc!version.txt");
  }
  EXPECT_EQ(files->Resolve("/AssetBundles/Android/ui/x!main.assetbundle").result, StaticFiles::Result::Found);
}

// Hostile paths never resolve outside the root; folders, missing files and the state file are not served.
TEST_F(StaticFilesTest, RefusesPathsOutOfTheTree) {
  const struct {
    std::string path;
    StaticFiles::Result result;
  } cases[] = {
      {"/../secret.txt", StaticFiles::Result::Forbidden},
      {"/AssetBundles/../../secret.txt", StaticFiles::Result::Forbidden},
      {"/AssetBundles/..", StaticFiles::Result::Forbidden},
      {"/AssetBundles\\..\\..\\secret.txt", StaticFiles::Result::Forbidden},
      {std::string("/AssetBundles/Android/abc!version.txt") + '\0' + ".png", StaticFiles::Result::Forbidden},
      {"AssetBundles/Android/abc!version.txt", StaticFiles::Result::Forbidden},
      {"/AssetBundles/link.txt", StaticFiles::Result::Forbidden},
      {"/", StaticFiles::Result::NotFound},
      {"/AssetBundles", StaticFiles::Result::NotFound},
      {"/AssetBundles/Android/missing.assetbundle", StaticFiles::Result::NotFound},
      {"/endpoint.json", StaticFiles::Result::NotFound},
      {"/%2e%2e/secret.txt", StaticFiles::Result::NotFound},  // arrives decoded; a literal name is just missing
  };
  for (const auto& c : cases) {
    const auto r = files->Resolve(c.path);
    EXPECT_EQ(r.result, c.result) << c.path;
    EXPECT_TRUE(r.file.empty()) << c.path;
  }
}

// Text files are sent as UTF-8 text, bundles as bytes.
TEST_F(StaticFilesTest, ContentTypes) {
  EXPECT_STREQ(StaticFiles::ContentType("abc!version.txt"), "text/plain; charset=utf-8");
  EXPECT_STREQ(StaticFiles::ContentType("x!main.assetbundle"), "application/octet-stream");
  EXPECT_STREQ(StaticFiles::ContentType("MD5File.bytes"), "application/octet-stream");
}

}  // namespace
}  // namespace holdfasts::server

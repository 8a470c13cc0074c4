#include "tools/server/static_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

// The file's bytes, read from an opened descriptor (which is closed).
std::string Contents(const StaticFiles::Opened& opened) {
  std::string text(opened.size, '\0');
  EXPECT_EQ(::pread(opened.fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(opened.fd);
  return text;
}

// Paths inside the tree open their files, also with doubled or "." segments, and through a symbolic
// link that stays inside the tree.
TEST_F(StaticFilesTest, OpensFilesOfTheTree) {
  std::filesystem::create_symlink("Android/abc!version.txt", dir / "cdn/AssetBundles/inside.txt");
  for (const char* path : {"/AssetBundles/Android/abc!version.txt", "//AssetBundles/./Android/abc!version.txt",
                           "/AssetBundles/inside.txt"}) {
    const auto r = files->Open(path);
    ASSERT_EQ(r.result, StaticFiles::Result::Found) << path;
    EXPECT_EQ(Contents(r), "v") << path;
  }
  EXPECT_EQ(Contents(files->Open("/AssetBundles/Android/ui/x!main.assetbundle")), "b");
}

// Hostile paths never open anything outside the root; folders, missing files and the state file are
// not served. A folder link out of the tree is refused as a file link is.
TEST_F(StaticFilesTest, RefusesPathsOutOfTheTree) {
  std::filesystem::create_directory_symlink(dir.Path(), dir / "cdn/AssetBundles/up");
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
      {"/AssetBundles/up/secret.txt", StaticFiles::Result::Forbidden},
      {"/AssetBundles/up/cdn/endpoint.json", StaticFiles::Result::Forbidden},
      {"/", StaticFiles::Result::NotFound},
      {"/AssetBundles", StaticFiles::Result::NotFound},
      {"/AssetBundles/Android/missing.assetbundle", StaticFiles::Result::NotFound},
      {"/endpoint.json", StaticFiles::Result::NotFound},
      {"/%2e%2e/secret.txt", StaticFiles::Result::NotFound},  // arrives decoded; a literal name is just missing
  };
  for (const auto& c : cases) {
    const auto r = files->Open(c.path);
    EXPECT_EQ(r.result, c.result) << c.path;
    EXPECT_EQ(r.fd, -1) << c.path;
  }
}

// Text files are sent as UTF-8 text, bundles as bytes.
TEST_F(StaticFilesTest, ContentTypes) {
  EXPECT_STREQ(StaticFiles::ContentType("abc!version.txt"), "text/plain; charset=utf-8");
  EXPECT_STREQ(StaticFiles::ContentType("x!main.assetbundle"), "application/octet-stream");
  EXPECT_STREQ(StaticFiles::ContentType("MD5File.bytes"), "application/octet-stream");
}

// Only names that carry their content's digest are cached and sent as immutable.
TEST_F(StaticFilesTest, ContentAddressedNames) {
  const std::string md5 = "0123456789abcdef0123456789ABCDEF";
  for (const std::string& name : {"/AssetBundles/Android/" + md5 + "!version.txt", md5 + "!main.assetbundle.zst",
                                  md5 + "-" + md5 + "!main.assetbundle.zpatch"})
    EXPECT_TRUE(StaticFiles::IsContentAddressed(name)) << name;
  for (const std::string& name : {std::string("/AssetBundles/Android/digits.bin"), std::string("abc!version.txt"),
                                  md5 + "!", md5 + "x!a", md5 + "!version.txt.sig", md5 + "+" + md5 + "!a", "/AssetBundles/" + md5 + "/a"})
    EXPECT_FALSE(StaticFiles::IsContentAddressed(name)) << name;
}

}  // namespace
}  // namespace holdfasts::server

// The HTTP facility against Debian's nginx serving a CDN-like folder on a loopback port.
#include <gtest/gtest.h>

#include "engine/net/http.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace nuvo {
namespace {

using holdfasts::test::NginxServer;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;
using namespace std::chrono_literals;

// Files with content-addressed names in subfolders come back byte for byte, as text and streamed to
// disk, over one connection; a missing file is a 404.
TEST(NginxTest, FetchesFilesFromAStaticServer) {
  TempDir cdn("cdn");
  std::string binary;
  for (int i = 0; i < 300000; ++i) binary.push_back(static_cast<char>(i * 7));
  const std::string version = R"({"version":"1.0.1","base_code":"1","app_url":"","ab_url":"","md5file":"m"})";
  cdn.WriteFile("AssetBundles/Android/0123456789abcdef0123456789abcdef!version.txt", version);
  cdn.WriteFile("AssetBundles/Android/ui/fedcba9876543210fedcba9876543210!main.assetbundle", binary);
  NginxServer nginx(cdn.Path());
  nginx.Start();

  auto text = Http::Get(nginx.Url("/AssetBundles/Android/0123456789abcdef0123456789abcdef!version.txt"));
  TempDir local("local");
  const auto target = local / "AssetBundles" / "ui" / "main.assetbundle";
  auto file = Http::GetFile(nginx.Url("/AssetBundles/Android/ui/fedcba9876543210fedcba9876543210!main.assetbundle"),
                            target);
  auto missing = Http::Get(nginx.Url("/AssetBundles/Android/nothing.assetbundle"));
  ASSERT_TRUE(Http::WaitFor(*text, 10s) && Http::WaitFor(*file, 10s) && Http::WaitFor(*missing, 10s));
  EXPECT_EQ(text->StatusCode(), 200) << text->Error() << nginx.ErrorLog();
  EXPECT_EQ(text->Text(), version);
  EXPECT_TRUE(file->Succeeded()) << file->Error();
  EXPECT_EQ(ReadFileText(target), binary);
  EXPECT_EQ(missing->StatusCode(), 404);
  EXPECT_FALSE(missing->IsNetworkError());
  nginx.Stop();

  // Stopped by its pid: the port no longer answers.
  auto after = Http::Get(nginx.Url("/AssetBundles/Android/0123456789abcdef0123456789abcdef!version.txt"));
  ASSERT_TRUE(Http::WaitFor(*after, 10s));
  EXPECT_TRUE(after->IsNetworkError());
}

}  // namespace
}  // namespace nuvo

// CDN addresses and content-addressed names.
#include "framework/content_format/cdn_address.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace holdfasts::content_format {
namespace {

const std::string kA = "0123456789abcdef0123456789abcdef";

// CDN locations: base, "AssetBundles", platform, name; listed files keep their folder part.
TEST(CdnAddress, Layout) {
  EXPECT_EQ(CdnAddress::Of("http://cdn", "Android", "abc!version.txt"), "http://cdn/AssetBundles/Android/abc!version.txt");
  const std::string md5 = "0cc175b9c0f1b6a831c399e269772661";
  EXPECT_EQ(CdnAddress::RemoteName("gamescripts.assetbundle", md5), md5 + "!gamescripts.assetbundle");
  EXPECT_EQ(CdnAddress::RemoteName("ui/login.assetbundle", md5), "ui/" + md5 + "!login.assetbundle");
  EXPECT_EQ(CdnAddress::RemoteName(Md5Entry{"a/b/c.bytes", md5, 1}), "a/b/" + md5 + "!c.bytes");
}

// The digest of a content-addressed name: last path segment, 32 hex digits then "!".
TEST(CdnAddress, DigestInName) {
  std::string upper = kA;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(CdnAddress::DigestInName(kA + "!version.txt"), kA);
  EXPECT_EQ(CdnAddress::DigestInName("http://127.0.0.1:1/AssetBundles/Android/" + upper + "!version.txt?x=1"), kA);
  EXPECT_EQ(CdnAddress::DigestInName(kA + "!"), kA);
  EXPECT_FALSE(CdnAddress::DigestInName("version.txt"));
  EXPECT_FALSE(CdnAddress::DigestInName("MD5File.bytes"));
  EXPECT_FALSE(CdnAddress::DigestInName(kA + "version.txt"));
  EXPECT_FALSE(CdnAddress::DigestInName(kA.substr(1) + "!version.txt"));
  EXPECT_FALSE(CdnAddress::DigestInName("g" + kA.substr(1) + "!version.txt"));
  EXPECT_FALSE(CdnAddress::DigestInName(kA + "!version.txt/other"));
}

// A listed file's zstd frame lies beside it; its delta carries both digests, in the file's folder.
TEST(CdnAddress, CompressedAndDeltaNames) {
  const std::string a(32, 'a');
  const std::string b(32, 'b');
  EXPECT_EQ(CdnAddress::CompressedName(a + "!x.assetbundle"), a + "!x.assetbundle.zst");
  EXPECT_EQ(CdnAddress::DeltaName("ui/login.assetbundle", a, b), "ui/" + a + "-" + b + "!login.assetbundle.zpatch");
  EXPECT_EQ(CdnAddress::DeltaName("x", a, b), a + "-" + b + "!x.zpatch");
}

}  // namespace
}  // namespace holdfasts::content_format

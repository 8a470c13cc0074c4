#include <gtest/gtest.h>

#include <string>

#include "framework/content_format/cdn_address.h"
#include "framework/md5_data.h"
#include "launcher/launch.h"

namespace {

struct SizeCase {
  int kilobytes;
  const char* text;
};

// The size hint's text: kilobytes up to 1023, megabytes with two decimals and thousands separators above.
TEST(LaunchFormatTest, FileSizeFormat) {
  const SizeCase cases[] = {
      {0, "0KB"},           {1, "1KB"},
      {512, "512KB"},       {1023, "1023KB"},
      {1024, "1.00MB"},     {1536, "1.50MB"},
      {1048575, "1,024.00MB"},  // 1023.999 rounds up into the thousands
      {1024 * 1234, "1,234.00MB"},
      {1024 * 1234567 + 512, "1,234,567.50MB"},
      {2147483647, "2,097,152.00MB"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(Launch::FileSizeFormat(c.kilobytes), c.text) << c.kilobytes;
}

struct NameCase {
  const char* name;
  const char* md5;
  const char* remote;
};

// The CDN name of a patch file (the launcher's download address) puts the digest and "!" before the file name and keeps the folders in front.
TEST(LaunchFormatTest, RemoteFileName) {
  const NameCase cases[] = {
      {"login.assetbundle", "X", "X!login.assetbundle"},
      {"ui/main.assetbundle", "X", "ui/X!main.assetbundle"},
      {"ui/panels/shop.assetbundle", "0cc175b9c0f1b6a831c399e269772661",
       "ui/panels/0cc175b9c0f1b6a831c399e269772661!shop.assetbundle"},
      {"AssetBundles", "d", "d!AssetBundles"},
  };
  for (const NameCase& c : cases) {
    Zel_Framework::MD5Data entry;
    entry.name = c.name;
    entry.md5 = c.md5;
    EXPECT_EQ(holdfasts::content_format::CdnAddress::RemoteName(entry), c.remote) << c.name;
  }
}

}  // namespace

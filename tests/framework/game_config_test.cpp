#include "framework/game_config.h"

#include <gtest/gtest.h>

#include "framework/build_config.h"

using Zel_Framework::BuildConfig;
using Zel_Framework::GameConfig;

// The constants carry the values peers and stored files rely on; the build addresses are settings.
TEST(GameConfig, ConstantsAndSettings) {
  EXPECT_EQ(GameConfig::GetCsVersion(), "4");
  EXPECT_TRUE(GameConfig::EnablePatch);
  EXPECT_EQ(GameConfig::CommonMapPattern, '|');
  EXPECT_EQ(GameConfig::SeparatorPattern, '!');
  EXPECT_EQ(GameConfig::AssetBundleSuffix, ".assetbundle");
  EXPECT_EQ(GameConfig::MD5FileName, "MD5File.bytes");
  EXPECT_EQ(GameConfig::VersionName, "version.txt");
  EXPECT_EQ(GameConfig::downloadFailCount, 3);
  EXPECT_EQ(GameConfig::downloadFailRetryDelay, 1);

  EXPECT_EQ(BuildConfig::version, "3.0.1");
  EXPECT_TRUE(BuildConfig::app_url().starts_with("https://"));
  EXPECT_TRUE(BuildConfig::app_url().ends_with("/webpomragame/share/"));
  EXPECT_TRUE(BuildConfig::ab_url().starts_with("http://"));
  BuildConfig::SetAbUrl("http://127.0.0.1:1");
  EXPECT_EQ(BuildConfig::ab_url(), "http://127.0.0.1:1");
  BuildConfig::SetAbUrl(BuildConfig::DefaultAbUrl);
}

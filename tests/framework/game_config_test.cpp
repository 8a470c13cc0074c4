/*
 * Pins the values of the game's constants, checks that the bundle address can be replaced at run
 * time, and checks that the network queries follow the reachability set on the platform. The C++
 * functions are called directly, with no script environment.
 */
#include "framework/game_config.h"

#include <gtest/gtest.h>

#include "engine/core/host_context.h"
#include "engine/net/network.h"
#include "framework/build_config.h"
#include "framework/game_utility.h"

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
  // The address is shared by the whole process, so the default is put back at the end. The check
  // between is an EXPECT, which lets the restore run even when it fails.
  BuildConfig::SetAbUrl("http://127.0.0.1:1");
  EXPECT_EQ(BuildConfig::ab_url(), "http://127.0.0.1:1");
  BuildConfig::SetAbUrl(BuildConfig::DefaultAbUrl);
}

// The network state follows the platform's reachability on every read.
TEST(GameUtilityNetwork, FollowsReachability) {
  using R = nuvo::NetworkReachability;
  nuvo::HostContext context;
  // Makes the local context current for this test. Being declared after context, it is destroyed
  // first and never outlives it.
  nuvo::HostContext::Use use(context);
  nuvo::Network::SetReachability(R::NotReachable);
  EXPECT_FALSE(GameUtility::NetAvailable());
  EXPECT_FALSE(GameUtility::IsWifi());
  // Mobile data counts as available but not as wifi; of the three states, only the local network
  // makes both true.
  nuvo::Network::SetReachability(R::ReachableViaCarrierDataNetwork);
  EXPECT_TRUE(GameUtility::NetAvailable());
  EXPECT_FALSE(GameUtility::IsWifi());
  nuvo::Network::SetReachability(R::ReachableViaLocalAreaNetwork);
  EXPECT_TRUE(GameUtility::NetAvailable());
  EXPECT_TRUE(GameUtility::IsWifi());
}

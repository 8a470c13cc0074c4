#include "framework/asset_bundle_utility.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/host_context.h"
#include "test_helpers.h"

using Zel_Framework::AssetBundleUtility;
using holdfasts_test::LogCapture;
using holdfasts_test::TempDir;

namespace {

struct NamingCase {
  std::string input;
  std::string second;
  std::optional<std::string> expected;
  bool errorLine;
};

}  // namespace

// The bundle naming rule gives the documented names, with the error line only for assets outside the resource root.
TEST(AssetBundleUtility, NamingRuleTable) {
  const std::vector<NamingCase> cases = {
      {"Assets/Resources/AssetsMap.bytes", "", "assetsmap_bytes.assetbundle", false},
      {"AssetsMap.bytes", "", "assetsmap_bytes.assetbundle", false},
      {"Assets/Resources/GameScripts", "", "gamescripts.assetbundle", false},
      {"UI/Main Panel.png", "", "ui/mainpanel_png.assetbundle", false},
      {"Assets/Art/x.png", "", "assets/art/x_png.assetbundle", true},
      {"A b.x", "", "ab_x.assetbundle", false},
      {"ab_x", "", "ab_x.assetbundle", false},
      {"", "", std::nullopt, false},
      {"", "UI", std::nullopt, false},
      // The second argument cuts right after its last occurrence.
      {"UI/Login/Panel.prefab", "UI/Login", "ui/login.assetbundle", false},
      {"a/x/b/x/c.png", "x", "a/x/b/x.assetbundle", false},
      // Absent from the path: the name stays whole.
      {"UI/Login/Panel.prefab", "Shop", "ui/login/panel_prefab.assetbundle", false},
  };
  for (const NamingCase& c : cases) {
    LogCapture log;
    EXPECT_EQ(AssetBundleUtility::AssetBundlePathToAssetBundleName(c.input, c.second), c.expected) << c.input;
    if (c.errorLine)
      EXPECT_EQ(log.Errors(), std::vector<std::string>{"Asset path is not a package path!"}) << c.input;
    else
      EXPECT_TRUE(log.Errors().empty()) << c.input;
  }
}

// Package and assets paths convert both ways; "Assets/Resources" without the slash is no package path.
TEST(AssetBundleUtility, PackageAndAssetsPaths) {
  EXPECT_EQ(AssetBundleUtility::PackagePathToAssetsPath("UI/Icon.png"), "Assets/Resources/UI/Icon.png");
  EXPECT_EQ(AssetBundleUtility::PackagePathToAssetsPath(""), "Assets/Resources/");
  EXPECT_TRUE(AssetBundleUtility::IsPackagePath("Assets/Resources/a"));
  EXPECT_FALSE(AssetBundleUtility::IsPackagePath("Assets/Resources"));
  LogCapture log;
  EXPECT_EQ(AssetBundleUtility::AssetsPathToPackagePath("Assets/Resources/"), "");
  EXPECT_EQ(AssetBundleUtility::AssetsPathToPackagePath("Assets/Resources/UI/a.png"), "UI/a.png");
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_EQ(AssetBundleUtility::AssetsPathToPackagePath("Other/a.png"), "Other/a.png");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"Asset path is not a package path!"});
}

// Platform names: Android and the desktop stand-ins give "Android", iPhone "iOS", others an error and none.
TEST(AssetBundleUtility, PlatformNames) {
  using P = nuvo::RuntimePlatform;
  for (P p : {P::Android, P::WindowsPlayer, P::WindowsEditor, P::OSXEditor})
    EXPECT_EQ(AssetBundleUtility::GetPlatformName(p), "Android");
  EXPECT_EQ(AssetBundleUtility::GetPlatformName(P::IPhonePlayer), "iOS");
  for (P p : {P::LinuxPlayer, P::LinuxEditor, P::OSXPlayer, P::WebGLPlayer, P::Unknown}) {
    LogCapture log;
    EXPECT_EQ(AssetBundleUtility::GetPlatformName(p), std::nullopt);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Error platform!!!"});
  }
}

// The bundle folders sit under the two data folders; the writable copy wins once it exists.
TEST(AssetBundleUtility, DataFolderPaths) {
  TempDir dir;
  const std::string persistent = dir.Path("persistent");
  const std::string packaged = dir.Path("packaged");
  nuvo::HostContext context;
  context.paths.writable = persistent;
  context.paths.packaged = packaged;
  nuvo::HostContext::Use use(context);

  EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath(), persistent + "/AssetBundles");
  EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath(""), persistent + "/AssetBundles");
  EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath("version.txt"), persistent + "/AssetBundles/version.txt");
  EXPECT_EQ(AssetBundleUtility::GetPersistentFilePath("a.assetbundle"),
            "file://" + persistent + "/AssetBundles/a.assetbundle");
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsDataPath(), packaged + "/AssetBundles");
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsFilePath("ui/a.assetbundle"), packaged + "/AssetBundles/ui/a.assetbundle");

  const std::string name = "ui/login.assetbundle";
  EXPECT_FALSE(AssetBundleUtility::CheckPersistentFileExsits(name));
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(name), packaged + "/AssetBundles/" + name);
  holdfasts_test::WriteFile(persistent + "/AssetBundles/" + name, "x");
  EXPECT_TRUE(AssetBundleUtility::CheckPersistentFileExsits(name));
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(name), "file://" + persistent + "/AssetBundles/" + name);
  // A folder of that name is no file.
  EXPECT_FALSE(AssetBundleUtility::CheckPersistentFileExsits("ui"));
}

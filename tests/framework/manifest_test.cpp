#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle_manifest.h"
#include "framework/manifest.h"
#include "resources_test_support.h"

namespace {

using Info = nuvo::AssetBundleManifest::BundleInfo;
using Names = std::vector<std::string>;
using Zel_Framework::Manifest;

nuvo::Hash128 H(const char* hex) { return *nuvo::Hash128::Parse(hex); }

const char* kH1 = "0123456789abcdef0123456789abcdef";
const char* kH2 = "fedcba9876543210fedcba9876543210";
const char* kH3 = "00000000000000000000000000000001";

class ManifestTest : public holdfasts_test::ResourcesTest {
 protected:
  // A manifest bundle named "AssetBundles" recording `bundles`.
  std::unique_ptr<nuvo::AssetBundle> ManifestBundle(const std::vector<Info>& bundles) {
    nuvo::AssetBundleWriter w("AssetBundles");
    EXPECT_TRUE(w.AddManifest(bundles)) << w.Error();
    return Load(w);
  }
  Manifest Loaded(const std::vector<Info>& bundles) {
    Manifest m;
    auto bundle = ManifestBundle(bundles);
    m.LoadFromAssetbundle(bundle.get());
    return m;
  }
  std::string DiskCopy() const { return dir.Path("persistent/AssetBundles/AssetBundles"); }

  // ui depends on common, common on base; the scene has a variant.
  const std::vector<Info> installed{
      {"base.assetbundle", H(kH1), {}, ""},
      {"common.assetbundle", H(kH1), {"base.assetbundle"}, ""},
      {"ui/login.assetbundle", H(kH2), {"common.assetbundle"}, ""},
      {"scenes/map.assetbundle", H(kH3), {}, "hd"},
  };
};

// A fresh manifest answers with safe defaults.
TEST_F(ManifestTest, FreshManifestDefaults) {
  const Manifest m;
  EXPECT_EQ(m.Length(), 0);
  EXPECT_EQ(m.AssetbundleName(), "AssetBundles");
  EXPECT_EQ(m.assetbundleManifest(), nullptr);
  EXPECT_TRUE(m.GetAllAssetBundleNames().empty());
  EXPECT_TRUE(m.GetAllAssetBundlesWithVariant().empty());
  EXPECT_TRUE(m.GetAllDependencies("ui/login.assetbundle").empty());
  EXPECT_TRUE(m.GetDirectDependencies("ui/login.assetbundle").empty());
  EXPECT_EQ(m.GetAssetBundleHash("ui/login.assetbundle"), nuvo::Hash128{});
  EXPECT_FALSE(m.GetAssetBundleHash("ui/login.assetbundle").IsValid());
}

// A loaded manifest answers from the manifest object, and keeps answering after its bundle is gone.
TEST_F(ManifestTest, LoadedManifestAnswers) {
  const Manifest m = Loaded(installed);
  ASSERT_NE(m.assetbundleManifest(), nullptr);
  EXPECT_EQ(m.Length(), 4);
  EXPECT_EQ(m.GetAllAssetBundleNames(),
            (Names{"base.assetbundle", "common.assetbundle", "ui/login.assetbundle", "scenes/map.assetbundle"}));
  EXPECT_EQ(m.GetAllAssetBundlesWithVariant(), Names{"scenes/map.assetbundle"});
  EXPECT_EQ(m.GetDirectDependencies("ui/login.assetbundle"), Names{"common.assetbundle"});
  EXPECT_EQ(m.GetAllDependencies("ui/login.assetbundle"), (Names{"common.assetbundle", "base.assetbundle"}));
  EXPECT_EQ(m.GetAssetBundleHash("ui/login.assetbundle"), H(kH2));
  EXPECT_EQ(m.GetAssetBundleHash("unknown.assetbundle"), nuvo::Hash128{});
}

// A null bundle logs the error line and keeps the manifest loaded before; a bundle without the
// manifest object leaves none.
TEST_F(ManifestTest, LoadFromAssetbundleWithoutManifest) {
  Manifest m = Loaded(installed);
  m.LoadFromAssetbundle(nullptr);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 1);
  EXPECT_EQ(lines.back().second, "Manifest LoadFromAssetbundle assetbundle null!");
  EXPECT_EQ(m.Length(), 4);

  nuvo::AssetBundleWriter plain("plain.assetbundle");
  plain.AddTextAsset("Assets/Resources/a.txt", std::string_view("a"));
  auto bundle = Load(plain);
  m.LoadFromAssetbundle(bundle.get());
  EXPECT_EQ(m.Length(), 0);
  EXPECT_EQ(m.assetbundleManifest(), nullptr);
}

// CompareTo lists the other manifest's bundles, in its order, that this one lacks or hashes
// differently; bundles only this one holds are not reported; no other manifest gives nothing.
TEST_F(ManifestTest, CompareTo) {
  const Manifest none;
  const Manifest old = Loaded(installed);
  const Manifest next = Loaded({
      {"scenes/map.assetbundle", H(kH3), {}, "hd"},             // same
      {"ui/login.assetbundle", H(kH1), {"common.assetbundle"}, ""},  // hash changed
      {"ui/new.assetbundle", H(kH1), {}, ""},                   // new
      {"Base.assetbundle", H(kH1), {}, ""},                     // differs in case only: new
      {"common.assetbundle", H(kH1), {"base.assetbundle"}, ""},  // same
  });
  EXPECT_EQ(old.CompareTo(next), (Names{"ui/login.assetbundle", "ui/new.assetbundle", "Base.assetbundle"}));
  EXPECT_EQ(none.CompareTo(old), old.GetAllAssetBundleNames());
  EXPECT_TRUE(old.CompareTo(none).empty());
  EXPECT_TRUE(old.CompareTo(old).empty());
}

// The disk copy is written only when bytes were handed in: never before SaveBytes, nor after an
// empty array; a later save replaces it.
TEST_F(ManifestTest, SaveToDiskCahce) {
  Manifest m;
  m.SaveToDiskCahce();
  EXPECT_FALSE(std::filesystem::exists(DiskCopy()));
  m.SaveBytes(std::vector<std::uint8_t>{});
  m.SaveToDiskCahce();
  EXPECT_FALSE(std::filesystem::exists(DiskCopy()));
  m.SaveBytes(std::nullopt);
  m.SaveToDiskCahce();
  EXPECT_FALSE(std::filesystem::exists(DiskCopy()));

  m.SaveBytes(std::vector<std::uint8_t>{'o', 'l', 'd', '!'});
  m.SaveToDiskCahce();
  EXPECT_EQ(holdfasts_test::ReadFile(DiskCopy()), "old!");
  m.SaveBytes(std::vector<std::uint8_t>{'n', 'e', 'w'});
  m.SaveToDiskCahce();
  EXPECT_EQ(holdfasts_test::ReadFile(DiskCopy()), "new");
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 0);
}

}  // namespace

/*
 * Checks the manifest's lookups and its JSON payload, the parsing of hash text, and material
 * properties with their payload. The manifest is built in memory from a list of bundle records, so
 * no bundle file is needed. Both payload tests write a value out, read it back and compare, then
 * feed in malformed text that must be refused.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/hash128.h"
#include "engine/assets/material.h"
#include "engine/assets/shader.h"

namespace nuvo {
namespace {

// Dereferences the parse result unchecked, so pass only well-formed text of 32 hex digits.
Hash128 H(const char* text) { return *Hash128::Parse(text); }

// Names, hashes, variants and dependencies answer as recorded; unknown bundles get empty answers.
TEST(AssetBundleManifest, Queries) {
  // Each record is name, hash, direct dependencies, variant. The graph has a diamond, since b and
  // c both need d, and a cycle, since c needs a. From a the walk gives b and c, then d through b;
  // c adds nothing, as d is already listed and a is the start.
  const AssetBundleManifest manifest({
      {"a.assetbundle", H("0123456789abcdef0123456789abcdef"), {"b.assetbundle", "c.assetbundle"}, ""},
      {"b.assetbundle", H("ffffffffffffffffffffffffffffffff"), {"d.assetbundle"}, ""},
      {"c.assetbundle", H("00000000000000000000000000000001"), {"d.assetbundle", "a.assetbundle"}, "hd"},
      {"d.assetbundle", H("10000000000000000000000000000000"), {}, ""},
  });
  EXPECT_EQ(manifest.Name(), "AssetBundleManifest");
  EXPECT_EQ(manifest.GetAllAssetBundles(),
            (std::vector<std::string>{"a.assetbundle", "b.assetbundle", "c.assetbundle", "d.assetbundle"}));
  EXPECT_EQ(manifest.GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"c.assetbundle"}));
  EXPECT_EQ(manifest.GetAssetBundleHash("a.assetbundle").ToString(), "0123456789abcdef0123456789abcdef");
  // An unknown bundle gives an invalid hash instead of an error, and that hash still prints as 32
  // zeros.
  EXPECT_FALSE(manifest.GetAssetBundleHash("zzz").IsValid());
  EXPECT_EQ(manifest.GetAssetBundleHash("zzz").ToString(), std::string(32, '0'));
  EXPECT_EQ(manifest.GetDirectDependencies("a.assetbundle"),
            (std::vector<std::string>{"b.assetbundle", "c.assetbundle"}));
  // Transitive, nearest first, each once, the cycle back to a ends.
  EXPECT_EQ(manifest.GetAllDependencies("a.assetbundle"),
            (std::vector<std::string>{"b.assetbundle", "c.assetbundle", "d.assetbundle"}));
  EXPECT_TRUE(manifest.GetAllDependencies("nope").empty());
}

// The stored payload reads back; malformed payloads are refused with a reason.
TEST(AssetBundleManifest, PayloadRoundTrip) {
  // The hash mixes upper and lower case on purpose: it is stored as a value, so the payload below
  // has it in lower case only.
  const std::vector<AssetBundleManifest::BundleInfo> bundles{
      {"ui/x.assetbundle", H("0123456789ABCDEF0123456789abcdef"), {"y.assetbundle"}, "sd"}};
  const std::string text = AssetBundleManifest::ToPayload(bundles);
  // Compared as exact text, which pins the key order and the absence of spaces as well as the
  // values.
  EXPECT_EQ(text,
            R"({"bundles":[{"name":"ui/x.assetbundle","hash":"0123456789abcdef0123456789abcdef",)"
            R"("dependencies":["y.assetbundle"],"variant":"sd"}]})");
  std::vector<AssetBundleManifest::BundleInfo> back;
  std::string error;
  ASSERT_TRUE(AssetBundleManifest::FromPayload(text, back, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].hash, bundles[0].hash);
  EXPECT_EQ(back[0].variant, "sd");
  // In turn: no JSON at all, an array instead of an object, a hash of 2 digits, and a record with
  // no name and an empty hash.
  for (const char* bad : {"", "[]", R"({"bundles":[{"name":"x","hash":"12"}]})", R"({"bundles":[{"hash":""}]})"}) {
    EXPECT_FALSE(AssetBundleManifest::FromPayload(bad, back, &error)) << bad;
  }
}

// Hash text: 32 hex digits in either case, anything else refused.
TEST(Hash128, Parse) {
  EXPECT_TRUE(Hash128::Parse("0123456789abcdefABCDEF0123456789"));
  // Empty, too short, the right length but ending in g, and one digit too long at 33.
  for (const char* bad : {"", "0123", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"}) {
    EXPECT_FALSE(Hash128::Parse(bad)) << bad;
  }
}

// Materials keep colour and float properties; unset ones read white and 0.
TEST(Material, Properties) {
  const Shader shader("UI/Grey");
  // The material takes a pointer to the shader, which is declared first and so is destroyed after
  // it.
  Material material(&shader);
  EXPECT_EQ(material.ShaderName(), "UI/Grey");
  EXPECT_FALSE(material.HasProperty("_Angle"));
  material.SetFloat("_Angle", 45);
  material.SetColor("_RimLightColor", Color{1, 1, 0, 1});
  EXPECT_TRUE(material.HasProperty("_Angle"));
  EXPECT_EQ(material.GetFloat("_Angle"), 45);
  EXPECT_EQ(material.GetColor("_RimLightColor"), (Color{1, 1, 0, 1}));
  EXPECT_EQ(material.GetColor("_Other"), Color{});
  EXPECT_EQ(material.GetFloat("_Other"), 0);
  // FromPayload gives back a descriptor, not a Material, so no shader object is needed; the error
  // pointer may be null.
  const auto back = Material::FromPayload(Material::ToPayload(material.Descriptor()), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, material.Descriptor());
  std::string error;
  // A colour needs four numbers, and this one has two.
  EXPECT_FALSE(Material::FromPayload(R"({"colors":{"_C":[1,2]}})", &error));
  EXPECT_NE(error.find("four"), std::string::npos);
}

}  // namespace
}  // namespace nuvo

/*
 * These tests drive AssetBundleWriter through Add calls, then Build or WriteToFile, and check the
 * bytes, the error text or the bundle that AssetBundle loads back. A refused Add is remembered by
 * the writer, so the later Build and WriteToFile fail too. Problems that need the whole bundle,
 * such as a sprite without its texture, come up at Build. Errors are matched by a fragment of
 * their wording, so rewording a message in the writer can break a test here.
 */
#include <gtest/gtest.h>

#include "assets_test_support.h"
#include <functional>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using testing_support::Checker;
using testing_support::SampleWriter;
using testing_support::TempDir;

// The same assets give the same bytes, whatever order they were added in, and on disk too.
TEST(AssetBundleWriter, OutputIsReproducible) {
  const Bytes first = *SampleWriter().Build();
  EXPECT_EQ(*SampleWriter().Build(), first);

  // Must hold exactly what SampleWriter adds, argument for argument; a change to the sample has to
  // be repeated here or the bytes differ.
  AssetBundleWriter reordered("ui/login.assetbundle");
  reordered.AddShader("Assets/Resources/Shaders/Flow.shader", "UI/Flowlight");
  reordered.AddMaterial("Assets/Resources/Materials/Flow.mat",
                        MaterialDescriptor{"UI/Flowlight", {{"_FlowlightColor", Color{1, 0.5f, 0.25f, 1}}}, {{"_Power", 0.75f}}});
  reordered.AddPrefab("Assets/Resources/UI/Panel.prefab", R"({"name":"Panel","components":[],"children":[]})");
  // The texture and both sprites share one path, so sorting by path alone would leave their order
  // open. The sprites are added as atlas_1 then atlas_0, the reverse of the sample.
  reordered.AddTexture("Assets/Resources/UI/Atlas.png", Checker(8, 4));
  reordered.AddSprite("Assets/Resources/UI/Atlas.png", "atlas_1", Rect{4, 0, 4, 4}, 0.0f, 1.0f);
  reordered.AddSprite("Assets/Resources/UI/Atlas.png", "atlas_0", Rect{0, 0, 4, 4});
  reordered.AddTextAsset("Assets/Resources/AssetsMap.bytes", std::string_view("ui/login.assetbundle|UI/Atlas.png\n"));
  reordered.AddTextAsset("Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt", std::string_view("return {}\n"));
  EXPECT_EQ(*reordered.Build(), first);

  TempDir dir;
  ASSERT_TRUE(SampleWriter().WriteToFile(dir.Path() / "a.assetbundle"));
  ASSERT_TRUE(reordered.WriteToFile(dir.Path() / "b.assetbundle"));
  EXPECT_EQ(Files::ReadAllBytes(dir.Path() / "a.assetbundle"), Files::ReadAllBytes(dir.Path() / "b.assetbundle"));
  // Ties the files to Build's result; two equal files alone would not show that they hold the same
  // bytes as the bundle in memory.
  EXPECT_EQ(*Files::ReadAllBytes(dir.Path() / "a.assetbundle"), first);
}

// An empty bundle (a name and no assets) is valid.
TEST(AssetBundleWriter, EmptyBundle) {
  auto bundle = AssetBundle::LoadFromMemory(*AssetBundleWriter("empty.assetbundle").Build());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}

// Refused inputs: the Add fails, Build fails with the reason, nothing is written.
TEST(AssetBundleWriter, RefusesBadInput) {
  const Bytes notPng{1, 2, 3};
  struct Case {
    const char* what;
    std::function<bool(AssetBundleWriter&)> add;  // the refused step (after a valid text asset)
    const char* expected;
  };
  // The seeded asset is A/x.txt: "duplicate" repeats it exactly, while "case twin" differs only in
  // letter case. "{oops" does not parse, whereas "[1]" parses but is an array. The PNG case
  // captures notPng by reference, so that must outlive the table.
  const Case cases[] = {
      {"unsafe path", [](AssetBundleWriter& w) { return w.AddTextAsset("../x.txt", std::string_view("x")); }, "refused"},
      {"backslash", [](AssetBundleWriter& w) { return w.AddTextAsset("a\\x.txt", std::string_view("x")); }, "backslash"},
      {"duplicate", [](AssetBundleWriter& w) { return w.AddTextAsset("A/x.txt", std::string_view("y")); }, "twice"},
      {"case twin", [](AssetBundleWriter& w) { return w.AddTextAsset("a/X.txt", std::string_view("y")); }, "letter case"},
      {"not a PNG", [&](AssetBundleWriter& w) { return w.AddTexture("t.png", notPng); }, "PNG"},
      {"prefab not JSON", [](AssetBundleWriter& w) { return w.AddPrefab("p.prefab", "{oops"); }, "prefab"},
      {"prefab not object", [](AssetBundleWriter& w) { return w.AddPrefab("p.prefab", "[1]"); }, "object"},
      {"sprite without name", [](AssetBundleWriter& w) { return w.AddSprite("t.png", "", Rect{}); }, "name"},
  };
  for (const Case& c : cases) {
    // A new writer for each case, since a refusal sticks and would make the later cases fail for
    // an earlier reason.
    AssetBundleWriter writer("b");
    ASSERT_TRUE(writer.AddTextAsset("A/x.txt", std::string_view("x")));
    EXPECT_FALSE(c.add(writer)) << c.what;
    std::string error;
    EXPECT_FALSE(writer.Build(&error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    TempDir dir;
    EXPECT_FALSE(writer.WriteToFile(dir.Path() / "b.assetbundle"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "b.assetbundle"));
  }
}

// Sprites must cut from a texture of the bundle and stay inside it; this is checked at Build.
TEST(AssetBundleWriter, ChecksSprites) {
  std::string error;
  AssetBundleWriter missing("b");
  // The Add succeeds because the texture could still follow; with no texture path given, the
  // sprite's own path is looked up.
  ASSERT_TRUE(missing.AddSprite("s.png", "s", Rect{0, 0, 1, 1}));
  EXPECT_FALSE(missing.Build(&error));
  EXPECT_NE(error.find("not in the bundle"), std::string::npos) << error;

  AssetBundleWriter outside("b");
  outside.AddTexture("t.png", Checker(4, 4));
  // Only the right edge is crossed: 2 + 3 = 5 is past the width 4, while 2 + 1 = 3 fits the
  // height.
  ASSERT_TRUE(outside.AddSprite("t.png", "s", Rect{2, 2, 3, 1}));
  EXPECT_FALSE(outside.Build(&error));
  EXPECT_NE(error.find("outside"), std::string::npos) << error;

  AssetBundleWriter elsewhere("b");
  elsewhere.AddTexture("t.png", Checker(4, 4));
  // The last argument names the texture when it lies under another path. The rect ends exactly at
  // the edge, 0 + 4 = 4, which is allowed.
  ASSERT_TRUE(elsewhere.AddSprite("icons/s.asset", "s", Rect{0, 0, 4, 4}, 0.5f, 0.5f, "t.png"));
  auto bundle = AssetBundle::LoadFromMemory(*elsewhere.Build());
  ASSERT_TRUE(bundle);
  auto* sprite = bundle->LoadAsset<Sprite>("icons/s.asset");
  ASSERT_NE(sprite, nullptr);
  // Compares pointers: the sprite must share the bundle's one texture object, not hold a copy.
  EXPECT_EQ(sprite->Texture(), bundle->LoadAsset<Texture2D>("t.png"));
}

}  // namespace
}  // namespace nuvo

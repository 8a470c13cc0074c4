#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets_test_support.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/material.h"
#include "engine/assets/prefab.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/ref.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using testing_support::Checker;
using testing_support::ErrorLines;
using testing_support::SampleWriter;
using testing_support::TempDir;

constexpr const char* kScript = "Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt";
constexpr const char* kAtlas = "Assets/Resources/UI/Atlas.png";

std::unique_ptr<AssetBundle> WriteAndOpen(const TempDir& dir, const AssetBundleWriter& writer) {
  const auto file = dir.Path() / "bundle.assetbundle";
  std::string error;
  EXPECT_TRUE(writer.WriteToFile(file, &error)) << error;
  return AssetBundle::LoadFromFile(file);
}

// Every asset type written by the writer comes back from a bundle file with its contents.
TEST(AssetBundle, RoundTripsEveryAssetType) {
  TempDir dir;
  AssetBundleWriter writer = SampleWriter();
  writer.AddManifest({{"ui/login.assetbundle", *Hash128::Parse("00112233445566778899aabbccddeeff"), {}, ""}});
  ErrorLines errors;
  auto bundle = WriteAndOpen(dir, writer);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Name(), "ui/login.assetbundle");

  auto* text = bundle->LoadAsset<TextAsset>(kScript);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "return {}\n");
  EXPECT_EQ(text->Name(), "HotfixMain.lua");

  auto* texture = bundle->LoadAsset<Texture2D>(kAtlas);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 8);
  EXPECT_EQ(texture->Height(), 4);
  EXPECT_EQ(texture->GetImage().pixels, Checker(8, 4).pixels);

  auto* sprite = bundle->LoadAsset<Sprite>(kAtlas);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Name(), "atlas_0");
  EXPECT_EQ(sprite->Texture(), texture);
  EXPECT_EQ(sprite->GetRect(), (Rect{0, 0, 4, 4}));

  auto* prefab = bundle->LoadAsset<Prefab>("Assets/Resources/UI/Panel.prefab");
  ASSERT_NE(prefab, nullptr);
  EXPECT_EQ(prefab->Document()["name"], "Panel");

  auto* material = bundle->LoadAsset<Material>("Assets/Resources/Materials/Flow.mat");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->ShaderName(), "UI/Flowlight");
  EXPECT_EQ(material->GetColor("_FlowlightColor"), (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(material->GetFloat("_Power"), 0.75f);

  auto* shader = bundle->LoadAsset<Shader>("Assets/Resources/Shaders/Flow.shader");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->Name(), "UI/Flowlight");

  auto* manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAssetBundleHash("ui/login.assetbundle").ToString(), "00112233445566778899aabbccddeeff");

  EXPECT_TRUE(errors.lines.empty());
  // The same object on every load; a typed load of the wrong type finds nothing.
  EXPECT_EQ(bundle->LoadAsset(kScript), text);
  EXPECT_EQ(bundle->LoadAsset<Texture2D>(kScript), nullptr);
  EXPECT_EQ(bundle->LoadAsset("Assets/Resources/Missing.txt"), nullptr);
}

// A texture path gives the texture as main asset and its sprites as sub-assets; names list each path once.
TEST(AssetBundle, MainAssetsAndSubAssets) {
  auto bundle = AssetBundle::LoadFromMemory(*SampleWriter().Build());
  ASSERT_TRUE(bundle);
  EXPECT_NE(dynamic_cast<Texture2D*>(bundle->LoadAsset(kAtlas)), nullptr);
  const auto all = bundle->LoadAssetWithSubAssets(kAtlas);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->Name(), "Atlas");
  EXPECT_EQ(all[1]->Name(), "atlas_0");
  EXPECT_EQ(all[2]->Name(), "atlas_1");
  EXPECT_EQ(static_cast<Sprite*>(all[2])->PivotY(), 1.0f);
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"Assets/Resources/AssetsMap.bytes",
                                      "Assets/Resources/GameScripts/Lumo/HotfixMain.lua.txt",
                                      "Assets/Resources/Materials/Flow.mat", "Assets/Resources/Shaders/Flow.shader",
                                      "Assets/Resources/UI/Atlas.png", "Assets/Resources/UI/Panel.prefab"}));
  EXPECT_EQ(bundle->LoadAllAssets().size(), 8u);
}

// Paths match ignoring ASCII case, but only whole asset paths.
TEST(AssetBundle, PathMatching) {
  auto bundle = AssetBundle::LoadFromMemory(*SampleWriter().Build());
  ASSERT_TRUE(bundle);
  EXPECT_NE(bundle->LoadAsset("assets/resources/gamescripts/lumo/hotfixmain.lua.txt"), nullptr);
  EXPECT_TRUE(bundle->Contains("ASSETS/RESOURCES/UI/ATLAS.PNG"));
  EXPECT_FALSE(bundle->Contains("UI/Atlas.png"));
  EXPECT_FALSE(bundle->Contains("Atlas"));
  EXPECT_FALSE(bundle->Contains("Assets/Resources/UI/Atlas"));
}

// Opening reads only the header and index: a damaged payload is found when that asset is loaded,
// with one error line, and the other assets still load.
TEST(AssetBundle, PayloadsLoadLazily) {
  TempDir dir;
  const auto file = dir.Path() / "lazy.assetbundle";
  ASSERT_TRUE(SampleWriter().WriteToFile(file));
  auto bytes = *Files::ReadAllBytes(file);
  auto probe = AssetBundle::LoadFromMemory(bytes);
  const auto& entries = probe->Entries();
  const auto script = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.path == kScript; });
  ASSERT_NE(script, entries.end());
  bytes[script->offset] ^= 0x20;
  ASSERT_TRUE(Files::WriteAllBytes(file, bytes));

  ErrorLines errors;
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadedAssetCount(), 0u);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(bundle->LoadAsset(kScript), nullptr);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find("checksum"), std::string::npos) << errors.lines[0];
  EXPECT_NE(bundle->LoadAsset("Assets/Resources/AssetsMap.bytes"), nullptr);
  EXPECT_EQ(bundle->LoadedAssetCount(), 1u);
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// The bundle keeps reading the file it opened when a download replaces the file at that path: a small
// bundle because it was read whole and its file closed at once (a preload of a thousand small bundles
// holds no thousand descriptors), a large one because it keeps its file open and reads payloads late.
TEST(AssetBundle, KeepsReadingTheFileItOpened) {
  struct Case {
    const char* name;
    std::size_t padding;  // bytes of a second asset that make the file larger
    std::size_t descriptorsHeld;
  };
  for (const Case& c : {Case{"small", 0, 0}, Case{"just over 64 KiB", 64 * 1024, 1}, Case{"1 MiB", 1 << 20, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.Path() / "scripts.assetbundle";
    AssetBundleWriter writer = SampleWriter();
    if (c.padding > 0) writer.AddTextAsset("Assets/Resources/Padding.bytes", std::string(c.padding, 'p'));
    ASSERT_TRUE(writer.WriteToFile(file));
    const std::size_t before = OpenDescriptors();
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(OpenDescriptors(), before + c.descriptorsHeld);
    AssetBundleWriter replacement("ui/login.assetbundle");
    replacement.AddTextAsset(kScript, std::string_view("return { patched = true }\n"));
    ASSERT_TRUE(replacement.WriteToFile(file));
    auto* text = bundle->LoadAsset<TextAsset>(kScript);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "return {}\n");
    EXPECT_EQ(AssetBundle::LoadFromFile(file)->LoadAsset<TextAsset>(kScript)->Text(), "return { patched = true }\n");
    bundle.reset();
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// A large bundle's file cut short after it was opened: a payload past the new end gives one error line
// and no asset (never bytes that were not read), while a payload before the cut still loads.
TEST(AssetBundle, FileCutShortAfterOpening) {
  TempDir dir;
  const auto file = dir.Path() / "big.assetbundle";
  constexpr const char* kPadding = "Assets/Resources/Padding.bytes";
  AssetBundleWriter writer = SampleWriter();
  writer.AddTextAsset(kPadding, std::string(128 * 1024, 'p'));
  ASSERT_TRUE(writer.WriteToFile(file));
  auto bundle = AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(bundle);
  const auto& entries = bundle->Entries();
  const auto padding = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.path == kPadding; });
  ASSERT_NE(padding, entries.end());
  const auto script = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.path == kScript; });
  ASSERT_NE(script, entries.end());
  ASSERT_LT(script->offset + script->size, padding->offset) << "the script must lie before the cut";
  std::filesystem::resize_file(file, padding->offset + padding->size / 2);

  ErrorLines errors;
  EXPECT_EQ(bundle->LoadAsset(kPadding), nullptr);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find("file ended early"), std::string::npos) << errors.lines[0];
  auto* text = bundle->LoadAsset<TextAsset>(kScript);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "return {}\n");
}

// Unload(true) destroys the loaded assets; Unload(false) leaves them alive; both empty the bundle.
TEST(AssetBundle, UnloadSemantics) {
  const Bytes bytes = *SampleWriter().Build();
  {
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    Ref<Sprite> sprite = bundle->LoadAsset<Sprite>(kAtlas);
    Ref<Object> text = bundle->LoadAsset(kScript);
    ASSERT_TRUE(sprite && text);
    bundle->Unload(true);
    EXPECT_FALSE(sprite);
    EXPECT_FALSE(text);
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_EQ(bundle->LoadAsset(kScript), nullptr);
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
    bundle->Unload(true);  // a second unload does nothing
  }
  {
    const std::size_t detachedBefore = AssetBundle::DetachedAssetCount();
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    Ref<Sprite> sprite = bundle->LoadAsset<Sprite>(kAtlas);
    bundle->Unload(false);
    bundle.reset();
    ASSERT_TRUE(sprite);
    ASSERT_NE(sprite->Texture(), nullptr);
    EXPECT_EQ(sprite->Texture()->Width(), 8);
    EXPECT_EQ(AssetBundle::DetachedAssetCount(), detachedBefore + 2);
  }
  {
    // Dropping the bundle unloads it with its assets.
    auto bundle = AssetBundle::LoadFromMemory(bytes);
    Ref<Object> text = bundle->LoadAsset(kScript);
    bundle.reset();
    EXPECT_FALSE(text);
  }
}

// What is at the path decides the reason, and the size handed back when asked for (that of a regular
// file only, bundle or not): a missing file, a folder, a named pipe (opened without waiting for a
// writer) and a device give no bundle and no size; a bundle larger than what is read whole opens
// the same. The reader itself logs nothing.
TEST(AssetBundle, WhatIsAtThePath) {
  TempDir dir;
  const auto bundleFile = dir.Path() / "good.assetbundle";
  ASSERT_TRUE(SampleWriter().WriteToFile(bundleFile));
  AssetBundleWriter large("large.assetbundle");
  large.AddTextAsset("Assets/Resources/big.bytes", std::string(100 * 1024, 'x'));
  const auto largeFile = dir.Path() / "large.assetbundle";
  ASSERT_TRUE(large.WriteToFile(largeFile));
  ASSERT_TRUE(Files::WriteAllBytes(dir.Path() / "short.assetbundle", Bytes{'s', 'h', 'o', 'r', 't'}));
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.assetbundle").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir.Path() / "device.assetbundle");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string reason;  // part of the reason; empty for a bundle
    std::optional<std::uint64_t> size;
  };
  const std::vector<Case> cases = {
      {"a bundle", bundleFile, "", std::filesystem::file_size(bundleFile)},
      {"a file too short", dir.Path() / "short.assetbundle", "too short", 5},
      {"missing", dir.Path() / "nope.assetbundle", "No such file", std::nullopt},
      {"a folder", dir.Path(), "not a regular file", std::nullopt},
      {"a named pipe", dir.Path() / "pipe.assetbundle", "not a regular file", std::nullopt},
      {"a device", dir.Path() / "device.assetbundle", "not a regular file", std::nullopt},
      {"a large bundle", largeFile, "", std::filesystem::file_size(largeFile)},
  };
  ErrorLines errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    std::optional<std::uint64_t> size = 12345;
    const auto bundle = AssetBundle::LoadFromFile(c.path, &reason, &size);
    EXPECT_EQ(bundle != nullptr, c.reason.empty());
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(size, c.size);
  }
  EXPECT_TRUE(errors.lines.empty());
  std::string missing;
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir.Path() / "nope.assetbundle", &missing));
  const std::string line = AssetBundle::LoadFailedLine((dir.Path() / "nope.assetbundle").string(), missing);
  EXPECT_EQ(line.rfind("AssetBundle load failed! path = ", 0), 0u) << line;
  EXPECT_NE(line.find("nope.assetbundle with err = No such file"), std::string::npos) << line;
}

}  // namespace
}  // namespace nuvo

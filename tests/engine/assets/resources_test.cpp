#include <gtest/gtest.h>

#include "assets_test_support.h"
#include "engine/assets/material.h"
#include "engine/assets/prefab.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/ref.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using testing_support::Checker;
using testing_support::ErrorLines;
using testing_support::TempDir;

// A built-in resources folder with scripts, an image, a prefab, a material and a broken image.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put("GameScripts/Lumo/HotfixMain.lua.txt", "HotfixMain = {}\n");
    Put("GameScripts/Lumo/Other.lua.txt", "return 1\n");
    Put("GameScripts/Lumo/HotfixMain.lua", "not a text asset path\n");
    const Bytes png = *PngCodec::Encode(Checker(6, 3));
    Put("UI/Icon.png", std::string(png.begin(), png.end()));
    Put("UI/Icon.txt", "icon notes");
    Put("UI/Panel.prefab", R"({"name":"Panel"})");
    Put("UI/Dialog.prefab.json", R"({"name":"Dialog"})");
    Put("Materials/Grey.mat", R"({"shader":"UI/Grey","floats":{"_Amount":1}})");
    Put("Broken/Bad.png", "not a png");
    Resources::SetRoot(dir_.Path());
  }
  void TearDown() override { Resources::SetRoot({}); }
  void Put(const std::string& name, const std::string& contents) {
    ASSERT_TRUE(Files::CreateParentFolders(dir_.Path() / name));
    ASSERT_TRUE(Files::WriteAllText(dir_.Path() / name, contents));
  }
  TempDir dir_;
};

// A resource path is the file's path without its last extension: the Lua entry module's
// "GameScripts/Lumo/HotfixMain.lua" finds "HotfixMain.lua.txt".
TEST_F(ResourcesTest, LoadsByPathWithoutExtension) {
  auto* script = Resources::Load<TextAsset>("GameScripts/Lumo/HotfixMain.lua");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Text(), "HotfixMain = {}\n");
  EXPECT_EQ(script->Name(), "HotfixMain.lua");
  EXPECT_EQ(Resources::Load("GameScripts/Lumo/HotfixMain.lua"), script);  // cached
  EXPECT_EQ(Resources::Load("GameScripts/Lumo/HotfixMain.lua.txt"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("GameScripts/Lumo/HotfixMain")->Text(), "not a text asset path\n");
  EXPECT_EQ(Resources::ResourcePathOf("GameScripts/Lumo/HotfixMain.lua.txt"), "GameScripts/Lumo/HotfixMain.lua");
  EXPECT_EQ(Resources::ResourcePathOf("a.b/c"), "a.b/c");
}

// "UI/Icon" names both Icon.png and Icon.txt: untyped loads take the first by name, typed loads the
// first of their type; a PNG gives a texture and a whole-image sprite.
TEST_F(ResourcesTest, TypedLoadsAndImages) {
  auto* texture = Resources::Load<Texture2D>("UI/Icon");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 6);
  EXPECT_EQ(texture->GetImage().pixels, Checker(6, 3).pixels);
  EXPECT_EQ(Resources::Load("UI/Icon"), texture);
  auto* sprite = Resources::Load<Sprite>("UI/Icon");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Texture(), texture);
  EXPECT_EQ(sprite->GetRect(), (Rect{0, 0, 6, 3}));
  EXPECT_EQ(Resources::Load<TextAsset>("UI/Icon")->Text(), "icon notes");
  EXPECT_EQ(Resources::Load<Prefab>("UI/Panel")->Document()["name"], "Panel");
  EXPECT_EQ(Resources::Load<Prefab>("UI/Dialog.prefab")->Document()["name"], "Dialog");
  EXPECT_EQ(Resources::Load<Material>("Materials/Grey")->GetFloat("_Amount"), 1.0f);
}

// LoadAll gives every asset under a folder (subfolders too) or at a resource path.
TEST_F(ResourcesTest, LoadAll) {
  EXPECT_EQ(Resources::LoadAll("GameScripts").size(), 3u);
  EXPECT_EQ(Resources::LoadAll<TextAsset>("GameScripts/Lumo").size(), 3u);
  const auto icon = Resources::LoadAll("UI/Icon");
  ASSERT_EQ(icon.size(), 3u);  // texture, its sprite, the text file
  EXPECT_EQ(Resources::LoadAll<Sprite>("UI").size(), 1u);
  EXPECT_TRUE(Resources::LoadAll("Nowhere").empty());
}

// The exact spelling wins; otherwise letter case is ignored.
TEST_F(ResourcesTest, CaseFallback) {
  EXPECT_NE(Resources::Load("gamescripts/lumo/hotfixmain.lua"), nullptr);
  EXPECT_EQ(Resources::Load("gamescripts/lumo/hotfixmain.lua"), Resources::Load("GameScripts/Lumo/HotfixMain.lua"));
}

// Missing files, unsafe names and undecodable files give null; only the undecodable one logs.
TEST_F(ResourcesTest, FailuresGiveNull) {
  ErrorLines errors;
  for (const char* path : {"", "Missing", "../outside", "/etc/passwd", "UI\\Icon", "UI/", "GameScripts/../UI/Icon"}) {
    EXPECT_EQ(Resources::Load(path), nullptr) << path;
  }
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(Resources::Load("Broken/Bad"), nullptr);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find("Broken/Bad.png"), std::string::npos) << errors.lines[0];
}

// UnloadAll destroys loaded resources; the next load makes new ones. SetRoot does the same.
TEST_F(ResourcesTest, UnloadAll) {
  Ref<Object> script = Resources::Load("GameScripts/Lumo/Other.lua");
  ASSERT_TRUE(script);
  Resources::UnloadAll();
  EXPECT_FALSE(script);
  script = Resources::Load("GameScripts/Lumo/Other.lua");
  ASSERT_TRUE(script);
  Resources::SetRoot(dir_.Path() / "UI");
  EXPECT_FALSE(script);
  EXPECT_NE(Resources::Load("Icon"), nullptr);
  // Without a root nothing is found, not even in the working folder.
  Resources::SetRoot({});
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  EXPECT_EQ(Resources::Load("UI/Icon"), nullptr);
  EXPECT_TRUE(Resources::LoadAll("").empty());
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace nuvo

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "framework/resource_manager.h"
#include "resources_test_support.h"

namespace {

using Zel_Framework::GameConfig;
using Zel_Framework::ResourceManager;

constexpr const char* kMapBundle = "assetsmap_bytes.assetbundle";
constexpr const char* kMapPath = "Assets/Resources/AssetsMap.bytes";
constexpr const char* kUiBundle = "ui/icon_png.assetbundle";

class ResourceManagerTest : public holdfasts_test::ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    rm = ResourceManager::Instance();
  }

  // The assets map bundle holding `text` as AssetsMap.bytes.
  std::unique_ptr<nuvo::AssetBundle> MapBundle(const std::string& text) {
    nuvo::AssetBundleWriter w(kMapBundle);
    w.AddTextAsset(kMapPath, std::string_view(text));
    return Load(w);
  }
  // A bundle with the texture UI/Icon.png (two sprites cut from it) and a text asset.
  std::unique_ptr<nuvo::AssetBundle> UiBundle(const std::string& name = kUiBundle) {
    nuvo::AssetBundleWriter w(name);
    w.AddTexture("Assets/Resources/UI/Icon.png", Picture(8, 4));
    w.AddSprite("Assets/Resources/UI/Icon.png", "icon_0", nuvo::Rect{0, 0, 4, 4});
    w.AddSprite("Assets/Resources/UI/Icon.png", "icon_1", nuvo::Rect{4, 0, 4, 4});
    w.AddTextAsset("Assets/Resources/UI/Notes.txt", std::string_view("notes"));
    return Load(w);
  }
  // Both bundles cached and the map read.
  void LoadUi() {
    rm->AddAssetBundle(UiBundle());
    rm->AddAssetBundle(MapBundle(std::string(kUiBundle) + "|UI/Icon.png\n" + kUiBundle + "|UI/Notes.txt\n"));
    rm->InitAssetsMap();
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& [type, text] : lines)
      if (type == nuvo::LogType::Error) out.push_back(text);
    return out;
  }

  ResourceManager* rm = nullptr;
};

// The manager lives on "_ResourceManager", which survives scene loads; every use gives the same one.
TEST_F(ResourceManagerTest, InstanceIsOneSurvivingObject) {
  ASSERT_NE(rm, nullptr);
  EXPECT_EQ(rm->GetGameObject()->Name(), "_ResourceManager");
  scenes["Next"] = R"({"objects":[]})";
  nuvo::SceneManager::Get().LoadScene("Next");
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(ResourceManager::Instance(), rm);
}

// Before the assets map bundle is cached the map cannot be read and stays empty; once the bundle is
// added, the next call fills it.
TEST_F(ResourceManagerTest, InitAssetsMapBeforeAndAfterItsBundle) {
  rm->AddAssetBundle(UiBundle());
  rm->InitAssetsMap();
  EXPECT_EQ(Errors(), std::vector<std::string>{"get assetsMap assetBundle error!"});
  EXPECT_TRUE(rm->AssetsMapDic().empty());
  EXPECT_EQ(rm->LoadAsset("UI/Icon.png"), nullptr);

  lines.clear();
  rm->AddAssetBundle(MapBundle(std::string(kUiBundle) + "|UI/Icon.png\n"));
  rm->InitAssetsMap();
  EXPECT_TRUE(Errors().empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::make_pair(nuvo::LogType::Log, std::string("init assetsMap over!")));
  EXPECT_NE(dynamic_cast<nuvo::Texture2D*>(rm->LoadAsset("UI/Icon.png")), nullptr);
}

// The map format: "\r\n" and "\n" lines, empty lines skipped, fields after the second ignored, a line
// without a second field reported and skipped, a path listed twice taking the later bundle.
TEST_F(ResourceManagerTest, AssetsMapFormat) {
  rm->AddAssetBundle(MapBundle(
      "a.assetbundle|A/One.png\r\n"
      "\r\n"
      "\n"
      "b.assetbundle|B/Two.prefab|ignored|also ignored\n"
      "only_a_bundle.assetbundle\r\n"
      "a.assetbundle|Dup.txt\n"
      "c.assetbundle|Dup.txt"));
  rm->InitAssetsMap();
  const std::unordered_map<std::string, std::string> expected{
      {"A/One.png", "a.assetbundle"}, {"B/Two.prefab", "b.assetbundle"}, {"Dup.txt", "c.assetbundle"}};
  EXPECT_EQ(rm->AssetsMapDic(), expected);
  EXPECT_EQ(Errors(), std::vector<std::string>{"assetmap item length < 2 : only_a_bundle.assetbundle"});
}

// Reading a second map adds to the first and replaces only the entries it lists again.
TEST_F(ResourceManagerTest, AssetsMapIsNeverEmptied) {
  rm->AddAssetBundle(MapBundle("a.assetbundle|Keep.txt\na.assetbundle|Move.txt\n"));
  rm->InitAssetsMap();
  rm->DeleteAssetBundle(kMapBundle);
  rm->AddAssetBundle(MapBundle("b.assetbundle|Move.txt\nb.assetbundle|New.txt\n"));
  rm->InitAssetsMap();
  const std::unordered_map<std::string, std::string> expected{
      {"Keep.txt", "a.assetbundle"}, {"Move.txt", "b.assetbundle"}, {"New.txt", "b.assetbundle"}};
  EXPECT_EQ(rm->AssetsMapDic(), expected);
}

// A map bundle whose text is empty, or that lacks the text asset, logs "assetsMap empty!" and leaves
// the map as it was.
TEST_F(ResourceManagerTest, EmptyOrMissingMapText) {
  rm->AddAssetBundle(MapBundle("x.assetbundle|Kept.txt\n"));
  rm->InitAssetsMap();
  rm->DeleteAssetBundle(kMapBundle);

  rm->AddAssetBundle(MapBundle(""));
  rm->InitAssetsMap();
  rm->DeleteAssetBundle(kMapBundle);
  nuvo::AssetBundleWriter noText(kMapBundle);
  noText.AddTextAsset("Assets/Resources/Other.bytes", std::string_view("x.assetbundle|Other.txt"));
  rm->AddAssetBundle(Load(noText));
  rm->InitAssetsMap();

  EXPECT_EQ(Errors(), (std::vector<std::string>{"assetsMap empty!", "assetsMap empty!"}));
  EXPECT_EQ(rm->AssetsMapDic().size(), 1u);
  EXPECT_EQ(rm->AssetsMapDic().at("Kept.txt"), "x.assetbundle");
}

// With patching on, UI/Icon.png is the asset Assets/Resources/UI/Icon.png of the bundle the map
// names; with sub-assets it comes with the sprites cut from it.
TEST_F(ResourceManagerTest, LoadAssetFromBundleWithPatching) {
  LoadUi();
  nuvo::AssetBundle* bundle = rm->GetAssetBundle(kUiBundle);
  ASSERT_NE(bundle, nullptr);
  nuvo::Object* icon = rm->LoadAsset("UI/Icon.png");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon, bundle->LoadAsset("Assets/Resources/UI/Icon.png"));
  EXPECT_EQ(dynamic_cast<nuvo::Texture2D*>(icon)->Width(), 8);
  auto* notes = dynamic_cast<nuvo::TextAsset*>(rm->LoadAsset("UI/Notes.txt"));
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Text(), "notes");

  const std::vector<nuvo::Object*> all = rm->LoadAssetWithSubAssets("UI/Icon.png");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], icon);
  EXPECT_NE(dynamic_cast<nuvo::Sprite*>(all[1]), nullptr);
  EXPECT_NE(dynamic_cast<nuvo::Sprite*>(all[2]), nullptr);
}

// Each way of not finding an asset gives none and logs nothing: not in the map, a different spelling
// (lookups are exact), its bundle not cached, or the bundle lacking the asset.
TEST_F(ResourceManagerTest, LoadAssetMissesGiveNone) {
  rm->AddAssetBundle(UiBundle());
  rm->AddAssetBundle(MapBundle(std::string(kUiBundle) + "|UI/Icon.png\n" + kUiBundle +
                               "|UI/Gone.png\nnot_cached.assetbundle|UI/Elsewhere.png\n"));
  rm->InitAssetsMap();
  lines.clear();
  for (const char* name : {"UI/Unlisted.png", "ui/icon.png", "UI/Icon", "UI/Elsewhere.png", "UI/Gone.png", ""}) {
    EXPECT_EQ(rm->LoadAsset(name), nullptr) << name;
    EXPECT_TRUE(rm->LoadAssetWithSubAssets(name).empty()) << name;
  }
  EXPECT_TRUE(lines.empty());
}

// With patching off, UI/Icon.png is the built-in resource UI/Icon, whatever the bundles hold; the
// extension is cut from the last ".", so a dotted name keeps its earlier dots.
TEST_F(ResourceManagerTest, LoadAssetFromBuiltInResourcesWithoutPatching) {
  LoadUi();
  holdfasts_test::WriteFile(dir.Path("builtin/UI/Icon.png"), Png(3, 2));
  holdfasts_test::WriteFile(dir.Path("builtin/GameScripts/Lumo/HotfixMain.lua.txt"), "HotfixMain = {}");
  nuvo::Resources::SetRoot(dir.Path("builtin"));
  GameConfig::EnablePatch = false;

  auto* icon = dynamic_cast<nuvo::Texture2D*>(rm->LoadAsset("UI/Icon.png"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 3);
  EXPECT_EQ(icon, nuvo::Resources::Load("UI/Icon"));
  auto* script = dynamic_cast<nuvo::TextAsset*>(rm->LoadAsset("GameScripts/Lumo/HotfixMain.lua.txt"));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Text(), "HotfixMain = {}");
  EXPECT_EQ(rm->LoadAsset("UI/Notes.txt"), nullptr);  // only in the bundle

  const std::vector<nuvo::Object*> all = rm->LoadAssetWithSubAssets("UI/Icon.png");
  ASSERT_EQ(all.size(), 2u);  // the texture and its whole-image sprite
  EXPECT_EQ(all[0], icon);
  EXPECT_NE(dynamic_cast<nuvo::Sprite*>(all[1]), nullptr);
}

// A second bundle under a cached name is refused with an error to the caller and the earlier one is
// kept; a null bundle is refused the same way.
TEST_F(ResourceManagerTest, AddAssetBundleRefusesDuplicatesAndNull) {
  LoadUi();
  nuvo::AssetBundle* first = rm->GetAssetBundle(kUiBundle);
  nuvo::Ref<nuvo::Object> icon(rm->LoadAsset("UI/Icon.png"));
  try {
    rm->AddAssetBundle(UiBundle());
    FAIL() << "a duplicate was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(kUiBundle), std::string::npos) << e.what();
  }
  EXPECT_EQ(rm->GetAssetBundle(kUiBundle), first);
  EXPECT_TRUE(icon);
  EXPECT_EQ(rm->LoadAsset("UI/Icon.png"), icon.Get());

  EXPECT_THROW(rm->AddAssetBundle(std::unique_ptr<nuvo::AssetBundle>()), std::runtime_error);
  EXPECT_THROW(rm->AddAssetBundle(std::shared_ptr<nuvo::AssetBundle>()), std::runtime_error);
  EXPECT_EQ(rm->AssetBundleCount(), 2u);
}

// Deleting an unknown name does nothing; deleting a cached bundle unloads it with its assets, which
// then read as destroyed.
TEST_F(ResourceManagerTest, DeleteAssetBundle) {
  LoadUi();
  rm->DeleteAssetBundle("unknown.assetbundle");
  EXPECT_EQ(rm->GetAssetBundle("unknown.assetbundle"), nullptr);
  EXPECT_EQ(rm->AssetBundleCount(), 2u);

  nuvo::Ref<nuvo::Object> icon(rm->LoadAsset("UI/Icon.png"));
  std::vector<nuvo::Ref<nuvo::Object>> pieces;
  for (nuvo::Object* o : rm->LoadAssetWithSubAssets("UI/Icon.png")) pieces.emplace_back(o);
  nuvo::Ref<nuvo::AssetBundle> bundle(rm->GetAssetBundle(kUiBundle));
  ASSERT_TRUE(icon);
  rm->DeleteAssetBundle(kUiBundle);
  EXPECT_FALSE(icon);
  for (const auto& piece : pieces) EXPECT_FALSE(piece);
  EXPECT_FALSE(bundle);
  EXPECT_EQ(rm->GetAssetBundle(kUiBundle), nullptr);
  EXPECT_EQ(rm->LoadAsset("UI/Icon.png"), nullptr);
  // The name is free again.
  rm->AddAssetBundle(UiBundle());
  EXPECT_NE(rm->LoadAsset("UI/Icon.png"), nullptr);
}

// Clearing unloads every bundle but keeps the assets map: nothing loads until the bundles are added
// again, and then everything does without reading the map again.
TEST_F(ResourceManagerTest, ClearAllAssetBundleKeepsTheMap) {
  LoadUi();
  nuvo::Ref<nuvo::Object> icon(rm->LoadAsset("UI/Icon.png"));
  const auto map = rm->AssetsMapDic();
  rm->ClearAllAssetBundle();
  EXPECT_FALSE(icon);
  EXPECT_EQ(rm->AssetBundleCount(), 0u);
  EXPECT_EQ(rm->AssetsMapDic(), map);
  EXPECT_EQ(rm->LoadAsset("UI/Icon.png"), nullptr);
  EXPECT_EQ(rm->LoadAsset("UI/Notes.txt"), nullptr);

  rm->AddAssetBundle(UiBundle());
  EXPECT_NE(rm->LoadAsset("UI/Icon.png"), nullptr);
  EXPECT_NE(rm->LoadAsset("UI/Notes.txt"), nullptr);
}

// A bundle handed over as shared (as scripts hold them) is unloaded for its other holder too when the
// cache removes it; an unloaded bundle is refused.
TEST_F(ResourceManagerTest, SharedBundleIsUnloadedForEveryHolder) {
  std::shared_ptr<nuvo::AssetBundle> held(UiBundle().release());
  rm->AddAssetBundle(held);
  EXPECT_EQ(rm->GetAssetBundle(kUiBundle), held.get());
  nuvo::Ref<nuvo::Object> notes(held->LoadAsset("Assets/Resources/UI/Notes.txt"));
  rm->DeleteAssetBundle(kUiBundle);
  EXPECT_TRUE(held->IsUnloaded());
  EXPECT_FALSE(notes);
  EXPECT_EQ(held->LoadAsset("Assets/Resources/UI/Notes.txt"), nullptr);
  EXPECT_THROW(rm->AddAssetBundle(held), std::runtime_error);
  EXPECT_EQ(rm->GetAssetBundle(kUiBundle), nullptr);
}

// The manager's end (its scene object destroyed) unloads what it cached; the next use starts empty.
TEST_F(ResourceManagerTest, DestroyedManagerUnloadsItsBundles) {
  LoadUi();
  nuvo::Ref<nuvo::Object> icon(rm->LoadAsset("UI/Icon.png"));
  nuvo::Destroy(rm->GetGameObject());
  nuvo::FrameLoop::RunFrame();
  EXPECT_FALSE(icon);
  ResourceManager* fresh = ResourceManager::Instance();
  EXPECT_EQ(fresh->AssetBundleCount(), 0u);
  EXPECT_TRUE(fresh->AssetsMapDic().empty());
}

}  // namespace

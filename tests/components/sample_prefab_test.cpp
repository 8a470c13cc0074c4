#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "components/game_component_types.h"
#include "components/set_flowlight.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_component_types.h"
#include "framework/game_config.h"
#include "framework/resource_manager.h"
#include "tests/engine/render/render_fixture.h"

namespace components_test {
namespace {

using Zel_Framework::ResourceManager;

const std::filesystem::path kPackagedBundles = std::filesystem::path(HOLDFASTS_BINARY_DIR) / "app/PackagedData/AssetBundles";

// The sample game's effects prefab as the game meets it: the build's packaged UI bundle in the
// resource manager, the prefab loaded by package path, its sprites, shaders and grey material found
// through the manager (the engine's asset lookup), drawn by the real renderer.
class SamplePrefabTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    nuvo::Screen::SetSize(420, 120);
    nuvo::Time::Reset();
    nuvo::Time::SetFixedStep(0.1);
    receiver = nuvo::Log::AddReceiver([this](const std::string& text, const std::string&, nuvo::LogType type) {
      if (type == nuvo::LogType::Warning) warnings.push_back(text);
    });
    nuvo::RegisterUiComponentTypes();
    RegisterGameComponentTypes();
    Zel_Framework::GameConfig::EnablePatch = true;
    ResourceManager* manager = ResourceManager::Instance();
    for (const char* bundle : {"ui.assetbundle", "assetsmap_bytes.assetbundle"}) {
      std::string error;
      auto loaded = nuvo::AssetBundle::LoadFromFile(kPackagedBundles / bundle, &error);
      ASSERT_NE(loaded, nullptr) << bundle << ": " << error;
      manager->AddAssetBundle(std::move(loaded));
    }
    manager->InitAssetsMap();
  }

  void TearDown() override {
    nuvo::Log::RemoveReceiver(receiver);
    RenderTest::TearDown();
  }

  std::vector<std::string> warnings;
  int receiver = 0;
};

TEST_F(SamplePrefabTest, AllFiveEffectsFromTheBundle) {
  auto* prefab = dynamic_cast<nuvo::Prefab*>(ResourceManager::Instance()->LoadAsset("UI/Effects/EffectsSample.prefab.json"));
  ASSERT_NE(prefab, nullptr);
  nuvo::GameObject* canvas = nuvo::GameObject::Create("Canvas");
  canvas->AddComponent<nuvo::Canvas>();
  std::string error;
  nuvo::GameObject* sample = nuvo::SceneLoader::InstantiatePrefab(prefab->Document(), canvas, error);
  ASSERT_NE(sample, nullptr) << error;
  // 0.6 s in: the flow light's band and the logo's flash are on their pictures.
  for (int i = 0; i < 6; ++i) nuvo::FrameLoop::RunFrame();
  const nuvo::Bitmap shot = Frame();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_TRUE(errors.empty()) << errors.front();

  // Every effect's image has its sprite from the bundle and a material whose shader is live.
  for (const char* name : {"Flowlight", "LogoFlash", "WaterShake", "RimLight", "Grey"}) {
    nuvo::GameObject* item = nuvo::GameObject::Find(name);
    ASSERT_NE(item, nullptr) << name;
    auto* image = item->GetComponent<nuvo::Image>();
    EXPECT_NE(image->ActiveSprite(), nullptr) << name;
    ASSERT_NE(image->GetMaterial(), nullptr) << name;
    EXPECT_NE(nuvo::Shader::Find(image->GetMaterial()->ShaderName()), nullptr) << name;
  }
  // The grey item's blue is grey on the screen (its centre column, in the emblem's blue top rows).
  const std::uint8_t* grey = shot.Pixel(210 + 160, 60 - 16 - 26);
  EXPECT_NEAR(grey[0], grey[2], 3);
  const std::uint8_t* blue = shot.Pixel(210 + 80, 60 - 16 - 26);  // the rim light's, still blue there
  EXPECT_GT(blue[2], blue[0] + 60);

  std::string pngError;
  const auto png = nuvo::PngCodec::Encode(shot, &pngError);
  ASSERT_TRUE(png.has_value()) << pngError;
  // For a look at what the sample shows.
  nuvo::Files::WriteAllBytes(std::filesystem::path(HOLDFASTS_BINARY_DIR) / "tests/components/effects-sample.png", *png);
}

}  // namespace
}  // namespace components_test

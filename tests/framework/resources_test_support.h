#pragma once
// Shared by the resource manager and manifest tests: a clean engine, a temporary folder that holds
// the writable data folder, built bundle files and the built-in resources, and patching restored.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/core/application.h"
#include "engine/image/bitmap.h"
#include "engine/image/png_codec.h"
#include "framework/game_config.h"
#include "framework/update_config.h"
#include "test_helpers.h"
#include "tests/engine/core/engine_fixture.h"

namespace holdfasts_test {

class ResourcesTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    context.paths.writable = dir.Path("persistent");
  }
  void TearDown() override {
    nuvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }

  // Writes the bundle into the temporary folder and loads it from there, as the preload does.
  std::unique_ptr<nuvo::AssetBundle> Load(const nuvo::AssetBundleWriter& writer) {
    const std::filesystem::path file = dir.Path("bundles/" + std::to_string(++bundleFiles_) + ".assetbundle");
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    EXPECT_TRUE(writer.WriteToFile(file, &error)) << error;
    auto bundle = nuvo::AssetBundle::LoadFromFile(file);
    EXPECT_NE(bundle, nullptr);
    return bundle;
  }

  static nuvo::Bitmap Picture(int w, int h) {
    nuvo::Bitmap image(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return image;
  }
  static std::string Png(int w, int h) {
    const auto png = nuvo::PngCodec::Encode(Picture(w, h));
    return std::string(png->begin(), png->end());
  }

  TempDir dir;
  // Installed for the test: the patch switch a test sets (GameConfig.EnablePatch) ends with it.
  nuvo::UpdateConfig update;
  nuvo::UpdateConfig::Use useUpdate{update};

 private:
  int bundleFiles_ = 0;
};

}  // namespace holdfasts_test

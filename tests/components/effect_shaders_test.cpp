#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/render/render_fixture.h"

namespace components_test {
namespace {

using nuvo::Bitmap;
using nuvo::Material;

const std::filesystem::path kEffects = std::filesystem::path(HOLDFASTS_SOURCE_DIR) / "content/UI/Effects";

// Pixels where any channel differs by more than the pixel tolerance.
int Differing(const Bitmap& a, const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::uint8_t* p = a.Pixel(x, y);
      const std::uint8_t* q = b.Pixel(x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > nuvo::testing::kTolerance) {
          ++n;
          break;
        }
    }
  return n;
}

// The sample game's effect shaders on its emblem, each drawn by the real renderer.
class EffectShadersTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    nuvo::Time::Reset();
    nuvo::Time::SetFixedStep(0.1);
    const auto png = nuvo::Files::ReadAllBytes(kEffects / "Emblem.png");
    ASSERT_TRUE(png.has_value());
    auto bitmap = nuvo::PngCodec::Decode(*png);
    ASSERT_TRUE(bitmap.has_value());
    texture = std::make_unique<nuvo::Texture2D>("Emblem", std::move(*bitmap));
    sprite = std::make_unique<nuvo::Sprite>("Emblem", texture.get(), nuvo::Rect{0, 0, 64, 64});
    nuvo::GameObject* canvas = nuvo::GameObject::Create("Canvas");
    canvas->AddComponent<nuvo::Canvas>();
    nuvo::GameObject* object = nuvo::GameObject::Create("emblem", canvas);
    object->AddComponent<nuvo::RectTransform>()->Stretch();
    image = object->AddComponent<nuvo::Image>();
    image->SetSprite(sprite.get());
  }
  // The shader of that file, live (so materials naming it draw with it).
  std::string Load(const std::string& file) {
    const auto text = nuvo::Files::ReadAllText(kEffects / file);
    EXPECT_TRUE(text.has_value()) << file;
    const nuvo::Shader::File parsed = nuvo::Shader::ParseFile(text.value_or(""));
    shaders.push_back(std::make_unique<nuvo::Shader>(parsed.name, parsed.source));
    return parsed.name;
  }
  Bitmap Draw(const Material* material) {
    image->SetMaterial(const_cast<Material*>(material));
    return Frame();
  }

  std::unique_ptr<nuvo::Texture2D> texture;
  std::unique_ptr<nuvo::Sprite> sprite;
  std::vector<std::unique_ptr<nuvo::Shader>> shaders;
  nuvo::Image* image = nullptr;
};

// Each shader compiles and changes the picture; grey leaves no colour.
TEST_F(EffectShadersTest, EachShaderCompilesAndChangesThePicture) {
  struct Case {
    const char* file;
    std::function<void(Material&)> set;
  };
  const std::vector<Case> cases = {
      {"Flowlight.shader",
       [](Material& m) {
         m.SetColor("_FlowlightColor", {1, 0.92f, 0.016f, 1});
         m.SetFloat("_Power", 1);
         m.SetFloat("_MoveSpeed", 1);
         m.SetFloat("_LargeWidth", 0.02f);
         m.SetFloat("_LittleWidth", 0.002f);
         m.SetFloat("_Lengthlitandlar", 0.3f);
         m.SetFloat("_SkewRadio", 0.2f);
         m.SetFloat("_MoveTime", 1);  // the band halfway across
         m.SetFloat("_WidthRate", 1);
         m.SetFloat("_HeightRate", 1);
       }},
      {"WaterShake.shader",
       [](Material& m) {
         m.SetFloat("_Magnitude", 3);
         m.SetFloat("_Frequency", 1);
         m.SetFloat("_InvWaveLength", 10);
         m.SetFloat("_Speed", 0.5f);
       }},
      {"RimLight.shader",
       [](Material& m) {
         m.SetColor("_RimLightColor", {1, 0.92f, 0.016f, 1});
         m.SetFloat("_angle", 0);
       }},
      {"Grey.shader", [](Material&) {}},
  };
  const Bitmap plain = Draw(nullptr);
  for (const Case& c : cases) {
    Material material(nuvo::MaterialDescriptor{Load(c.file), {}, {}});
    c.set(material);
    const Bitmap shot = Draw(&material);
    EXPECT_GT(Differing(plain, shot), 40) << c.file;
    if (std::string(c.file) == "Grey.shader") {
      // The emblem's blue, drawn grey.
      const std::uint8_t* p = shot.Pixel(20, 30);
      EXPECT_NEAR(p[0], p[1], 2);
      EXPECT_NEAR(p[1], p[2], 2);
    }
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The logo flash animates by the game time the renderer hands every program as uTime: halfway
// through its loop the flash crosses the logo; in the rest between loops the logo is plain.
TEST_F(EffectShadersTest, LogoFlashMovesWithTheGameTime) {
  const Bitmap plain = Draw(nullptr);
  Material material(nuvo::MaterialDescriptor{Load("LogoFlash.shader"), {}, {}});
  material.SetColor("_FlashColor", {1, 1, 1, 1});
  material.SetFloat("_Angle", 45);
  material.SetFloat("_Width", 0.2f);
  material.SetFloat("_LoopTime", 1);
  material.SetFloat("_Interval", 3);
  image->SetMaterial(&material);
  while (nuvo::Time::TimeSinceStart() < 0.45) nuvo::FrameLoop::RunFrame();
  const Bitmap flashing = Frame();  // 0.5 s: halfway
  while (nuvo::Time::TimeSinceStart() < 1.95) nuvo::FrameLoop::RunFrame();
  const Bitmap resting = Frame();  // 2 s: between loops
  EXPECT_GT(Differing(flashing, resting), 40);
  EXPECT_EQ(Differing(plain, resting), 0);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace components_test

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/host_modules.h"
#include "components/control_angle_rimlight.h"
#include "components/game_component_types.h"
#include "components/set_flowlight.h"
#include "components/set_logo_flash.h"
#include "components/turn_grey.h"
#include "engine/assets/sprite.h"
#include "engine/core/frame_loop.h"
#include "engine/core/scene_loader.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_component_types.h"
#include "tests/engine/core/engine_fixture.h"

namespace components_test {
namespace {

using nlohmann::json;
using nuvo::Color;

const Color kYellow{1, 0.92f, 0.016f, 1};
const Color kWhite{1, 1, 1, 1};

class EffectsTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    nuvo::RegisterUiComponentTypes();
    RegisterGameComponentTypes();
    Frames(1);  // the clock's first frame (0 s long): from here on every frame is 0.1 s
  }
  // An object with an image and the effect `component` (its type and fields, set before Awake as a
  // screen's document sets them).
  nuvo::GameObject* WithEffect(const json& component, bool withImage = true) {
    json components = json::array();
    if (withImage) components.push_back({{"type", "Image"}});
    components.push_back(component);
    std::string error;
    nuvo::GameObject* object =
        nuvo::SceneLoader::InstantiatePrefab({{"name", component["type"]}, {"components", components}}, nullptr, error);
    EXPECT_NE(object, nullptr) << error;
    return object;
  }
  static const nuvo::Material* MaterialOf(nuvo::GameObject* object) {
    return object->GetComponent<nuvo::Image>()->GetMaterial();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }
};

// What each effect sends: its fields at construction (or as the document set them), clamped where
// the effect clamps, read back from the material it put on the image.
TEST_F(EffectsTest, PropertiesSentToTheOwnMaterial) {
  struct Case {
    json component;
    const char* property;
    std::variant<float, Color> value;
  };
  const std::vector<Case> cases = {
      {{{"type", "SetFlowlight"}}, "_FlowlightColor", kYellow},
      {{{"type", "SetFlowlight"}}, "_Power", 0.55f},
      {{{"type", "SetFlowlight"}}, "_MoveSpeed", 1.0f},
      {{{"type", "SetFlowlight"}}, "_LargeWidth", 0.003f},
      {{{"type", "SetFlowlight"}}, "_LittleWidth", 0.0003f},
      {{{"type", "SetFlowlight"}}, "_SkewRadio", 0.2f},
      {{{"type", "SetFlowlight"}}, "_Lengthlitandlar", 0.1f},
      {{{"type", "SetFlowlight"}}, "_WidthRate", 1.0f},  // no sprite: the whole texture
      {{{"type", "SetFlowlight"}}, "_HeightRate", 1.0f},
      {{{"type", "SetFlowlight"}}, "_XOffset", 0.0f},
      {{{"type", "SetFlowlight"}}, "_YOffset", 0.0f},
      {{{"type", "SetFlowlight"}, {"length", 0.8}}, "_Lengthlitandlar", 0.5f},
      {{{"type", "SetFlowlight"}, {"skewRadio", -1}}, "_SkewRadio", 0.0f},
      {{{"type", "SetFlowlight"}, {"power", 2}, {"color", {0, 1, 0, 0.5}}}, "_FlowlightColor", Color{0, 1, 0, 0.5f}},
      {{{"type", "SetFlowlight"}, {"power", 2}}, "_Power", 2.0f},
      {{{"type", "SetLogoFlash"}}, "_FlashColor", kWhite},
      {{{"type", "SetLogoFlash"}}, "_Angle", 45.0f},
      {{{"type", "SetLogoFlash"}}, "_Width", 0.2f},
      {{{"type", "SetLogoFlash"}}, "_LoopTime", 1.0f},
      {{{"type", "SetLogoFlash"}, {"interval", 7}}, "_Interval", 7.0f},
      {{{"type", "SetWaterShake"}}, "_Magnitude", 1.0f},
      {{{"type", "SetWaterShake"}}, "_Frequency", 1.0f},
      {{{"type", "SetWaterShake"}}, "_InvWaveLength", 10.0f},
      {{{"type", "SetWaterShake"}, {"speed", 3}}, "_Speed", 3.0f},
      {{{"type", "ControlAngleRimlight"}}, "_RimLightColor", kYellow},
  };
  for (const Case& c : cases) {
    nuvo::GameObject* object = WithEffect(c.component);
    Frames(3);
    const nuvo::Material* material = MaterialOf(object);
    ASSERT_NE(material, nullptr) << c.component.dump();
    if (const float* f = std::get_if<float>(&c.value))
      EXPECT_FLOAT_EQ(material->GetFloat(c.property), *f) << c.component.dump() << " " << c.property;
    else
      EXPECT_EQ(material->GetColor(c.property), std::get<Color>(c.value)) << c.component.dump() << " " << c.property;
    nuvo::Destroy(object);
  }
  EXPECT_TRUE(lines.empty()) << lines.front().second;
}

// The sweep: moveTime grows by each frame's duration and is sent; the clamped fields are stored back;
// OnWaitAnim with any time restarts it from 0.
TEST_F(EffectsTest, FlowlightSweepAndRestart) {
  auto* flow = WithEffect({{"type", "SetFlowlight"}, {"length", 0.8}, {"skewRadio", -1}})->GetComponent<SetFlowlight>();
  Frames(5);
  EXPECT_NEAR(flow->moveTime, 0.5, 1e-4);  // 5 frames of 0.1 s (the first step, at enable, added 0)
  EXPECT_FLOAT_EQ(MaterialOf(flow->GetGameObject())->GetFloat("_MoveTime"), flow->moveTime);
  EXPECT_FLOAT_EQ(flow->length, 0.5f);
  EXPECT_FLOAT_EQ(flow->skewRadio, 0.0f);
  flow->OnWaitAnim(30);
  EXPECT_NEAR(flow->moveTime, 0.1, 1e-4);  // restarted at 0, and its first step added this frame
  Frames(2);
  EXPECT_NEAR(flow->moveTime, 0.3, 1e-4);
}

// A sprite cut from an atlas sends its rectangle as fractions of the texture, the y offset measured
// from the texture's bottom (the sprite's rectangle is measured from its top).
TEST_F(EffectsTest, FlowlightAtlasRates) {
  nuvo::Texture2D atlas(64, 32);
  nuvo::Sprite piece("piece", &atlas, nuvo::Rect{16, 4, 32, 16});
  nuvo::GameObject* object = nuvo::GameObject::Create("atlas");
  object->AddComponent<nuvo::Image>()->SetSprite(&piece);
  object->AddComponent<SetFlowlight>();
  Frames(1);
  const nuvo::Material* material = MaterialOf(object);
  ASSERT_NE(material, nullptr);
  EXPECT_FLOAT_EQ(material->GetFloat("_WidthRate"), 0.5f);
  EXPECT_FLOAT_EQ(material->GetFloat("_HeightRate"), 0.5f);
  EXPECT_FLOAT_EQ(material->GetFloat("_XOffset"), 0.25f);
  EXPECT_FLOAT_EQ(material->GetFloat("_YOffset"), (32.0f - 4 - 16) / 32);
  nuvo::Destroy(object);
  Frames(1);
}

// The rim light's cycle at Rate 5: 0 on the first frame, about 0.8 a second later and 0.2 four seconds
// later; a disable takes its material off and keeps NextTime, so the cycle goes on in game time.
TEST_F(EffectsTest, RimLightCycle) {
  nuvo::GameObject* object = WithEffect({{"type", "ControlAngleRimlight"}});
  auto* rim = object->GetComponent<ControlAngleRimlight>();
  auto angle = [&] { return MaterialOf(object)->GetFloat("_angle"); };
  EXPECT_FLOAT_EQ(angle(), 0);
  Frames(10);
  EXPECT_NEAR(angle(), 0.8, 1e-3);
  Frames(30);
  EXPECT_NEAR(angle(), 0.2, 1e-3);
  rim->SetEnabled(false);
  EXPECT_EQ(MaterialOf(object), nullptr);
  Frames(5);
  rim->SetEnabled(true);
  EXPECT_NEAR(angle(), 0.1, 1e-3);  // 4.5 s into the 5 s cycle begun at creation
}

// Enabled, the effects that switch put their material on the image; disabled, the image draws with its
// default material again.
TEST_F(EffectsTest, DisableRestoresTheDefaultMaterial) {
  nuvo::Material grey(nuvo::MaterialDescriptor{"UI/Effects/Grey", {}, {}}, "grey");
  for (const char* type : {"SetFlowlight", "ControlAngleRimlight", "TurnGrey"}) {
    nuvo::GameObject* object = WithEffect({{"type", type}});
    if (auto* turn = object->GetComponent<TurnGrey>()) {
      turn->grey = &grey;
      turn->SetEnabled(false);
      turn->SetEnabled(true);
      EXPECT_EQ(MaterialOf(object), &grey);
    }
    Frames(1);
    EXPECT_NE(MaterialOf(object), nullptr) << type;
    auto* effect = dynamic_cast<nuvo::Behaviour*>(object->Components().back().get());
    effect->SetEnabled(false);
    EXPECT_EQ(MaterialOf(object), nullptr) << type;
    nuvo::Destroy(object);
  }
}

// A logo flash reads its fields once, at creation.
TEST_F(EffectsTest, LogoFlashKeepsItsCreationValues) {
  nuvo::GameObject* object = WithEffect({{"type", "SetLogoFlash"}, {"angle", 30}});
  auto* flash = object->GetComponent<SetLogoFlash>();
  flash->angle = 90;
  flash->color = Color{1, 0, 0, 1};
  Frames(3);
  EXPECT_FLOAT_EQ(MaterialOf(object)->GetFloat("_Angle"), 30);
  EXPECT_EQ(MaterialOf(object)->GetColor("_FlashColor"), kWhite);
}

// An effect on an object without an image says so once, at creation, and then does nothing.
TEST_F(EffectsTest, NoImageOneWarning) {
  for (const char* type : {"SetFlowlight", "SetLogoFlash", "SetWaterShake", "ControlAngleRimlight", "TurnGrey"}) {
    lines.clear();
    nuvo::GameObject* object = WithEffect({{"type", type}}, false);
    Frames(3);
    ASSERT_EQ(lines.size(), 1u) << type;
    EXPECT_EQ(lines[0].first, nuvo::LogType::Warning);
    EXPECT_EQ(lines[0].second, std::string(type) + " on '" + type + "' has no Image on its object: it does nothing");
    nuvo::Destroy(object);
  }
}

// A shader that a document names and nobody has: one warning line, the field left empty, and the
// effect's material draws with the default UI shader.
TEST_F(EffectsTest, MissingShaderOneWarningFieldEmpty) {
  nuvo::GameObject* object = WithEffect({{"type", "SetLogoFlash"}, {"shader", "UI/Effects/Missing.shader"}});
  auto* flash = object->GetComponent<SetLogoFlash>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, "UI document: no shader \"UI/Effects/Missing.shader\" in the bundles or the built-in resources");
  EXPECT_EQ(flash->shader.Get(), nullptr);
  EXPECT_EQ(MaterialOf(object)->ShaderName(), "");
}

// Scripts reach the effects' operations and public fields, and the text fitting's.
TEST_F(EffectsTest, ScriptVisibleMembers) {
  holdfasts::HostScriptModules().RegisterScriptTypes();
  nuvo::LuaEnv env;
  env.Global().Set("flow", WithEffect({{"type", "SetFlowlight"}})->GetComponent<SetFlowlight>());
  env.Global().Set("rim", WithEffect({{"type", "ControlAngleRimlight"}})->GetComponent<ControlAngleRimlight>());
  Frames(3);
  const auto result = env.DoString(
      "flow.length = 0.8\n"
      "flow:SetShader()\n"
      "flow:OnWaitAnim(5)\n"
      "rim.Rate = 2\n"
      "return flow.length, flow.moveTime, flow.color.g, rim.Rate");
  ASSERT_EQ(result.size(), 4u);
  EXPECT_FLOAT_EQ(static_cast<float>(result[0].AsNumber()), 0.5f);
  EXPECT_NEAR(result[1].AsNumber(), 0.1, 1e-4);
  EXPECT_FLOAT_EQ(static_cast<float>(result[2].AsNumber()), 0.92f);
  EXPECT_FLOAT_EQ(static_cast<float>(result[3].AsNumber()), 2.0f);
}

}  // namespace
}  // namespace components_test

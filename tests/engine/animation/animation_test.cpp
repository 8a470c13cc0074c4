/*
 * Checks animation curves and clips from the side of the Lua scripts that use them. The fixture
 * registers the script types and gives each test a new LuaEnv. The two curve tests work inside Lua
 * and hand results back for checking here. The clip test builds its object tree in C++, passes the
 * root to Lua, and reads the components directly after each sample, so it covers the path from a
 * script call to the engine's own fields.
 */
#include <gtest/gtest.h>

#include "engine/animation/register_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/render/register_render.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_ui.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

class AnimationTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registered before the environment is made; the scripts below name AnimationCurve, Keyframe,
    // WrapMode and AnimationClip as globals.
    ModuleList{LuaModule(), RenderModule(), UiModule(), AnimationModule()}.RegisterScriptTypes();
    env = std::make_unique<LuaEnv>();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the scene is reset while the Lua environment still exists, and the
    // base fixture goes last.
    SceneManager::Get().Reset();
    env.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<LuaEnv> env;
};

// Evaluate at keys, between keys and past both ends for every wrap mode. The expected values are
// the Hermite basis worked by hand: with flat slopes from (0, 0) to (2, 4), a quarter of the way
// gives 4·(3·0.25² − 2·0.25³) = 0.625 and three quarters 3.375; a leaving slope of 2 from (0, 0)
// to (1, 1) gives 0.125·2 + 0.5 = 0.75 half way.
TEST_F(AnimationTest, EvaluatesHermitePiecesAndWrapsByMode) {
  // The curve spans times 0 to 2. Loop takes 7 to 1 (value 2) and -0.5 to 1.5 (3.375). PingPong
  // mirrors, so 2.5 reads as 1.5, while 4.5 is past a full period of 4 and reads as 0.5. The last
  // two cases mix modes to show that each side follows its own: looping -3 would give 2, not the
  // clamped 0. The linear curve rises 8 over 4 seconds from 1, hence 3 at time 1.
  const char* script = R"(
    local function flat() return AnimationCurve({Keyframe(0, 0), Keyframe(2, 4)}) end
    local cases = {
      -- mode before, mode after, time, expected
      {WrapMode.Clamp, WrapMode.Clamp, 0, 0}, {WrapMode.Clamp, WrapMode.Clamp, 2, 4},
      {WrapMode.Clamp, WrapMode.Clamp, 1, 2}, {WrapMode.Clamp, WrapMode.Clamp, 0.5, 0.625},
      {WrapMode.Clamp, WrapMode.Clamp, 1.5, 3.375},
      {WrapMode.Clamp, WrapMode.Clamp, -1, 0}, {WrapMode.Clamp, WrapMode.Clamp, 9, 4},
      {WrapMode.Loop, WrapMode.Loop, 2.5, 0.625}, {WrapMode.Loop, WrapMode.Loop, 7, 2},
      {WrapMode.Loop, WrapMode.Loop, -0.5, 3.375}, {WrapMode.Loop, WrapMode.Loop, -1, 2},
      {WrapMode.PingPong, WrapMode.PingPong, 2.5, 3.375}, {WrapMode.PingPong, WrapMode.PingPong, 3.5, 0.625},
      {WrapMode.PingPong, WrapMode.PingPong, 4.5, 0.625}, {WrapMode.PingPong, WrapMode.PingPong, -0.5, 0.625},
      {WrapMode.Clamp, WrapMode.Loop, -3, 0}, {WrapMode.Loop, WrapMode.Clamp, 3, 4},
    }
    local failures = {}
    for i, c in ipairs(cases) do
      local curve = flat()
      curve.preWrapMode = c[1]
      curve.postWrapMode = c[2]
      local got = curve:Evaluate(c[3])
      if math.abs(got - c[4]) > 1e-5 then
        failures[#failures + 1] = string.format("case %d: Evaluate(%g) = %g, expected %g", i, c[3], got, c[4])
      end
    end
    local sloped = AnimationCurve({Keyframe(0, 0, 0, 2), Keyframe(1, 1)})
    if math.abs(sloped:Evaluate(0.5) - 0.75) > 1e-5 then failures[#failures + 1] = "slope: " .. sloped:Evaluate(0.5) end
    -- Three keys: the middle one ends one piece and starts the next.
    local three = AnimationCurve({Keyframe(0, 0), Keyframe(1, 10), Keyframe(2, 0)})
    if three:Evaluate(1) ~= 10 or math.abs(three:Evaluate(1.5) - 5) > 1e-5 then failures[#failures + 1] = "three keys" end
    local line = AnimationCurve.Linear(0, 1, 4, 9)
    if math.abs(line:Evaluate(1) - 3) > 1e-5 then failures[#failures + 1] = "linear: " .. line:Evaluate(1) end
    return table.concat(failures, "\n")
  )";
  // Failures are gathered rather than stopping at the first, so one run prints each wrong case
  // with its numbers.
  EXPECT_EQ(env->DoString(script).front().AsString(), "");
}

// Keys stay in time order; a second key at a taken time is refused; the keys array reads back.
TEST_F(AnimationTest, KeysKeepTimeOrder) {
  // Keys are added at time 2 and then at time 1, out of order on purpose. pcall turns the error
  // from RemoveKey into a value, so the script still returns the rest.
  const auto result = env->DoString(R"(
    local curve = AnimationCurve({})
    local empty = curve:Evaluate(3)
    local a = curve:AddKey(2, 5)
    local b = curve:AddKey(Keyframe(1, 7))
    local taken = curve:AddKey(2, 9)
    local keys = curve.keys
    local one = AnimationCurve({Keyframe(1, 6)}):Evaluate(-4)
    local ok, err = pcall(function() curve:RemoveKey(5) end)
    return empty, a, b, taken, curve.length, keys[1].time, keys[2].value, one, tostring(err)
  )");
  // A curve without keys evaluates to 0.
  EXPECT_EQ(result[0].AsNumber(), 0);
  EXPECT_EQ(result[1].AsInteger(), 0);
  // Index 0 again: the key at time 1 goes in front of the one at time 2.
  EXPECT_EQ(result[2].AsInteger(), 0);
  // -1 marks the refused key, and the length below stays 2.
  EXPECT_EQ(result[3].AsInteger(), -1);
  EXPECT_EQ(result[4].AsInteger(), 2);
  EXPECT_EQ(result[5].AsNumber(), 1);
  // Lua arrays start at 1, so keys[2] is the key at time 2; its value is still 5, not the refused
  // 9.
  EXPECT_EQ(result[6].AsNumber(), 5);
  // A curve with a single key gives that key's value even at a time before it.
  EXPECT_EQ(result[7].AsNumber(), 6);
  EXPECT_NE(result[8].AsString().find("AnimationCurve has no key 5 (it has 2)"), std::string::npos) << result[8].AsString();
}

// A clip sampled at three times moves a control and an object, turns and scales it, and fades a
// canvas group; a property a clip cannot animate is a script error naming it.
TEST_F(AnimationTest, ClipMovesAndFadesATree) {
  GameObject* root = GameObject::Create("Root");
  GameObject* panel = GameObject::Create("Panel", root);
  auto* rt = panel->AddComponent<RectTransform>();
  auto* group = panel->AddComponent<CanvasGroup>();
  Transform* token = Transform::Of(*GameObject::Create("Token", root));
  env->Global().Set("root", root);
  // clip is a Lua global so that the later DoString calls can reach it. "Missing" names no child
  // of root: sampling must pass over that curve and still apply the others, as a script error
  // would fail the test.
  env->DoString(R"(
    clip = AnimationClip()
    clip:SetCurve("Panel", "RectTransform", "anchoredPosition.x", AnimationCurve.Linear(0, 0, 1, 100))
    clip:SetCurve("Panel", "CanvasGroup", "alpha", AnimationCurve.Linear(0, 1, 1, 0))
    clip:SetCurve("Missing", "CanvasGroup", "alpha", AnimationCurve.Linear(0, 1, 1, 0))
    clip:SetCurve("Token", "Transform", "localPosition.y", AnimationCurve.Linear(0, 2, 1, 4))
    clip:SetCurve("Token", "Transform", "localEulerAngles.z", AnimationCurve.Linear(0, 0, 1, 90))
    clip:SetCurve("Token", "Transform", "localScale.x", AnimationCurve.Linear(0, 1, 1, 3))
  )");
  // Half way, each value is the middle of its curve's ends: y runs from 2 to 4 and gives 3, scale
  // from 1 to 3 gives 2.
  const struct {
    float time, x, alpha, y, angle, scale;
  } samples[] = {{0, 0, 1, 2, 0, 1}, {0.5f, 50, 0.5f, 3, 45, 2}, {1, 100, 0, 4, 90, 3}};
  // The same objects are sampled three times, so values must be set outright; adding them up would
  // leave the angle at 0 + 45 + 90 = 135 instead of 90.
  for (const auto& s : samples) {
    env->DoString("clip:SampleAnimation(root, " + std::to_string(s.time) + ")");
    EXPECT_NEAR(rt->anchoredPosition.x, s.x, 1e-4) << s.time;
    EXPECT_NEAR(group->alpha, s.alpha, 1e-4) << s.time;
    EXPECT_NEAR(token->localPosition.y, s.y, 1e-4) << s.time;
    EXPECT_NEAR(token->LocalEulerAngles().z, s.angle, 1e-3) << s.time;
    EXPECT_NEAR(token->localScale.x, s.scale, 1e-4) << s.time;
  }
  // Each curve has its last key at time 1, which is the clip's length.
  EXPECT_EQ(env->DoString("return clip.length").front().AsNumber(), 1);
  // Declared outside the try so that the check below also fails when nothing is thrown: the text
  // is then not found.
  std::string error;
  try {
    env->DoString("clip:SetCurve('', 'CanvasGroup', 'beta', AnimationCurve({}))");
  } catch (const LuaError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("AnimationClip cannot animate CanvasGroup.beta"), std::string::npos) << error;
}

}  // namespace
}  // namespace nuvo

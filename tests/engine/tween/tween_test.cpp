// Tweens and chains stepped by the frame loop at a fixed step of 0.1 s (engine fixture).

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/render/register_render.h"
#include "engine/tween/easing.h"
#include "engine/tween/register_tween.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_chain.h"
#include "engine/tween/tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/register_ui.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

class TweenTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    Tweens::Clear();
    EngineTest::TearDown();
  }
  // The value after each of `frames` frames.
  std::vector<float> Run(int frames, const float& value) {
    std::vector<float> seen;
    for (int i = 0; i < frames; ++i) {
      FrameLoop::RunFrame();
      seen.push_back(value);
    }
    return seen;
  }
  static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "frame " << i + 1;
  }
};

TEST_F(TweenTest, EasingKinds) {
  for (int k = 0; k <= static_cast<int>(EasingKind::InOutBounce); ++k) {
    EXPECT_NEAR(Ease(static_cast<EasingKind>(k), 0), 0, 1e-6) << k;
    EXPECT_NEAR(Ease(static_cast<EasingKind>(k), 1), 1, 1e-6) << k;
  }
  const struct {
    EasingKind kind;
    float t, want;
  } kCases[] = {{EasingKind::Linear, 0.3f, 0.3f},     {EasingKind::InQuad, 0.5f, 0.25f},     {EasingKind::OutQuad, 0.5f, 0.75f},
                {EasingKind::InOutQuad, 0.25f, 0.125f}, {EasingKind::InCubic, 0.5f, 0.125f},   {EasingKind::OutCubic, 0.5f, 0.875f},
                {EasingKind::InOutCubic, 0.75f, 0.9375f}, {EasingKind::InBack, 0.5f, -0.0876975f}, {EasingKind::OutBounce, 0.5f, 0.765625f},
                {EasingKind::Linear, 2.0f, 1.0f}};
  for (const auto& c : kCases) EXPECT_NEAR(Ease(c.kind, c.t), c.want, 1e-5) << static_cast<int>(c.kind) << " at " << c.t;
  EXPECT_LT(Ease(EasingKind::OutElastic, 0.1f) - 1, 0.5f);
  EXPECT_GT(Ease(EasingKind::OutBack, 0.7f), 1.0f);  // overshoots
}

// A tween shows its start on the frame it began; a step overrun carries into the next step, so a
// chain of 0.5 s, a wait of 0.2 s and 0.3 s ends on frame 11 at 10 steps a second.
TEST_F(TweenTest, ChainHitsItsValuesAtTheExpectedFrames) {
  float v = -1;
  bool done = false;
  auto chain = TweenChain::Create();
  chain->Then(Tween::Float(0, 10, 0.5, [&](float x) { v = x; }))
      .Wait(0.2)
      .Then(Tween::Float(10, 0, 0.3, [&](float x) { v = x; }))
      .Call([&] { v += 100; });
  chain->WhenDone([&] { done = true; });
  ExpectNear(Run(10, v), {0, 2, 4, 6, 8, 10, 10, 10, 6.6667f, 3.3333f});
  EXPECT_FALSE(done);
  ExpectNear(Run(1, v), {100});
  EXPECT_TRUE(done);
  EXPECT_FALSE(chain->Running());
  Run(1, v);
  EXPECT_EQ(Tweens::Count(), 0u);
}

TEST_F(TweenTest, MirrorRepeatsAndDelay) {
  float v = -1;
  Tween::Float(0, 1, 0.2, [&](float x) { v = x; })->Repeat(3, RepeatMode::Mirror);
  ExpectNear(Run(7, v), {0, 0.5f, 1, 0.5f, 0, 0.5f, 1});
  float w = -1;
  Tween::Float(0, 1, 0.2, [&](float x) { w = x; })->Delay(0.2).Repeat(2);
  ExpectNear(Run(6, w), {-1, -1, 0, 0.5f, 0, 0.5f});
  ExpectNear(Run(1, w), {1});
}

TEST_F(TweenTest, CancellingAndFinishingMidway) {
  float a = 0, b = 0;
  int doneA = 0, doneB = 0;
  auto ta = Tween::Float(0, 10, 1, [&](float x) { a = x; });
  auto tb = Tween::Float(0, 10, 1, [&](float x) { b = x; });
  ta->WhenDone([&] { ++doneA; });
  tb->WhenDone([&] { ++doneB; });
  Run(3, a);
  EXPECT_NEAR(a, 2, 1e-4);
  ta->Cancel();
  tb->Cancel(true);
  Run(3, a);
  EXPECT_NEAR(a, 2, 1e-4);
  EXPECT_NEAR(b, 10, 1e-4);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
  EXPECT_FALSE(ta->Running());
  auto tc = Tween::Float(0, 10, 1, [&](float x) { a = x; });
  Run(2, a);
  tc->Pause();
  Run(3, a);
  EXPECT_NEAR(a, 1, 1e-4);
  tc->Resume();
  Run(1, a);
  EXPECT_NEAR(a, 2, 1e-4);
}

// A destroyed target ends its tweens silently; the others go on.
TEST_F(TweenTest, DestroyedTargetCancelsSilently) {
  GameObject* object = GameObject::Create("Moving");
  Transform* t = object->GetTransform();
  auto move = UiTweens::Move(*t, Vector3{10, 0, 0}, 1);
  float other = 0;
  Tween::Float(0, 1, 0.5, [&](float x) { other = x; });
  Run(3, other);
  EXPECT_NEAR(t->localPosition.x, 2, 1e-4);
  Destroy(object);
  Run(4, other);
  EXPECT_FALSE(move->Running());
  EXPECT_NEAR(other, 1.0f, 1e-4);  // ran to its end
  EXPECT_EQ(CountLines(LogType::Error) + CountLines(LogType::Exception), 0);
}

// From scripts: a chain of UI tweens and a Lua setter; a raising WhenDone logs one error line and
// the other tweens go on; a raising setter ends only its own tween.
TEST_F(TweenTest, FromScripts) {
  ModuleList{LuaModule(), RenderModule(), UiModule(), TweenModule()}.RegisterScriptTypes();
  LuaEnv env;
  env.DoString(R"(
    local t = GameObject.Create('Logo'):GetTransform()
    T = t
    TweenChain.New()
      :Then(UiTweens.Scale(t, Vector3(2, 2, 2), 0.2):Easing(EasingKind.OutQuad))
      :With(Tween.Float(0, 1, 0.2, function(v) VALUE = v end))
      :Then(UiTweens.Move(t, Vector3(0, 5, 0), 0.1))
      :WhenDone(function() error('boom') end)
    Tween.Float(0, 1, 0.1, function(v) if v > 0 then error('bad setter') end end)
    OTHER = Tween.Float(0, 1, 0.6, function(v) LATE = v end)
  )");
  for (int i = 0; i < 6; ++i) FrameLoop::RunFrame();
  EXPECT_NEAR(env.DoString("return T.localScale.x").front().AsNumber(), 2, 1e-4);
  EXPECT_NEAR(env.DoString("return T.localPosition.y").front().AsNumber(), 5, 1e-4);
  EXPECT_NEAR(env.DoString("return VALUE").front().AsNumber(), 1, 1e-4);
  EXPECT_NEAR(env.DoString("return LATE").front().AsNumber(), 5.0 / 6, 1e-3);
  EXPECT_EQ(CountLines(LogType::Error), 2);
  Tweens::Clear();  // lets go of the script functions before the environment closes
  env.DoString("OTHER = nil T = nil");
}

}  // namespace
}  // namespace nuvo

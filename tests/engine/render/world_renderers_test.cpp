#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "render_fixture.h"

namespace nuvo {
namespace {

using testing::PixelNear;

// A camera at the origin seeing 1.8 world units up and down: 10 pixels a unit on the 64×36 screen,
// so world (x, y) is pixel column 32 + 10x and row 17 − 10y (rows from the top).
class WorldRenderersTest : public testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    camera = GameObject::Create("Camera")->AddComponent<Camera>();
    camera->SetBackgroundColor(Color{0, 0, 0, 1});
    camera->SetOrthographicSize(1.8f);
  }
  void TearDown() override {
    Time::SetFixedStep(0);
    RenderTest::TearDown();
  }
  static int Column(float x) { return static_cast<int>(32 + 10 * x); }
  static int Row(float y) { return static_cast<int>(17 - 10 * y); }

  // A quad from (x0, y0) to (x1, y1) with no bones: it sits where its object puts it.
  static SkinnedMeshRenderer* Quad(const char* name, float x0, float y0, float x1, float y1, Color color) {
    auto* quad = GameObject::Create(name)->AddComponent<SkinnedMeshRenderer>();
    quad->vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    quad->triangles = {0, 1, 2, 0, 2, 3};
    quad->color = color;
    return quad;
  }
  Camera* camera = nullptr;
};

// The top edge of a quad follows its bone: moving the bone shears the quad, the bottom edge stays.
TEST_F(WorldRenderersTest, SkinnedQuadFollowsItsBone) {
  SkinnedMeshRenderer* quad = Quad("Skin", -1, -1, 1, 1, Color{1, 1, 1, 1});
  Transform* root = Transform::Of(*GameObject::Create("Root"));
  Transform* tip = Transform::Of(*GameObject::Create("Tip", root->GetGameObject()));
  tip->localPosition = {0, 1, 0};
  quad->bones = {root, tip};
  BoneWeight bottom, top;
  bottom.weight = {1, 0, 0, 0};
  top.boneIndex = {1, 0, 0, 0};
  top.weight = {1, 0, 0, 0};
  quad->boneWeights = {bottom, bottom, top, top};
  quad->BindToCurrentPose();
  Bitmap before = Frame();
  EXPECT_TRUE(PixelNear(before, Column(-0.8f), Row(0.8f), 255, 255, 255));
  EXPECT_TRUE(PixelNear(before, Column(2.0f), Row(0.8f), 0, 0, 0));
  tip->localPosition = {1.5f, 1, 0};
  Bitmap after = Frame();
  EXPECT_TRUE(PixelNear(after, Column(2.0f), Row(0.8f), 255, 255, 255));
  EXPECT_TRUE(PixelNear(after, Column(-0.8f), Row(0.8f), 0, 0, 0));
  EXPECT_TRUE(PixelNear(after, Column(-0.8f), Row(-0.9f), 255, 255, 255));  // the bottom edge stays
  const Bounds box = quad->bounds();
  EXPECT_NEAR(box.Max().x, 2.5f, 1e-4);
  EXPECT_NEAR(box.Min().x, -1.0f, 1e-4);
  EXPECT_TRUE(errors.empty());
}

// A burst's particles live their lifetime and change colour over it, by game time.
TEST_F(WorldRenderersTest, ParticleBurstCountAndColourOverLife) {
  Time::SetFixedStep(0.25);
  FrameLoop::RunFrame();  // a process's first frame has no delta time: start the clock
  auto* particles = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
  particles->playOnAwake = false;
  particles->startSpeed = 0;
  particles->startSize = particles->endSize = 1;
  particles->startColor = Color{1, 0, 0, 1};
  particles->endColor = Color{0, 0, 1, 1};
  particles->maxParticles = 8;
  particles->Emit(10);
  EXPECT_EQ(particles->particleCount(), 8);  // capped
  const struct {
    int frames;
    int count;
    int r, g, b;
  } steps[] = {{1, 8, 191, 0, 64}, {1, 8, 128, 0, 128}, {1, 8, 64, 0, 191}, {1, 0, 0, 0, 0}};
  for (const auto& step : steps) {
    Bitmap shot;
    for (int i = 0; i < step.frames; ++i) shot = Frame();
    EXPECT_EQ(particles->particleCount(), step.count);
    EXPECT_TRUE(PixelNear(shot, Column(0), Row(0), step.r, step.g, step.b));
  }
  // Playing emits `rate` a second by game time, carrying fractions from frame to frame.
  particles->rate = 6;
  particles->maxParticles = 100;
  particles->Play();
  for (int i = 0; i < 3; ++i) FrameLoop::RunFrame();  // 1.5 due a frame: 1, 2, 1 emitted, all still alive
  EXPECT_EQ(particles->particleCount(), 4);
  EXPECT_TRUE(particles->isPlaying());
  particles->Stop();
  particles->Clear();
  EXPECT_EQ(particles->particleCount(), 0);
}

// A higher sorting order is drawn over a lower one; a disabled renderer draws nothing.
TEST_F(WorldRenderersTest, SortingOrderDecidesWhichIsOnTop) {
  SkinnedMeshRenderer* red = Quad("Red", -1, -1, 1, 1, Color{1, 0, 0, 1});
  SkinnedMeshRenderer* blue = Quad("Blue", 0, -1, 2, 1, Color{0, 0, 1, 1});
  red->sortingOrder = 1;
  EXPECT_TRUE(PixelNear(Frame(), Column(0.5f), Row(0), 255, 0, 0));
  blue->sortingOrder = 2;
  EXPECT_TRUE(PixelNear(Frame(), Column(0.5f), Row(0), 0, 0, 255));
  blue->SetEnabled(false);
  Bitmap shot = Frame();
  EXPECT_TRUE(PixelNear(shot, Column(0.5f), Row(0), 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, Column(1.5f), Row(0), 0, 0, 0));
  // The camera's position and size set the view: moved right by one unit, the red quad moves left.
  Transform::Of(*camera->GetGameObject())->localPosition = {1, 0, 0};
  EXPECT_TRUE(PixelNear(Frame(), Column(-1.5f), Row(0), 255, 0, 0));
}

}  // namespace
}  // namespace nuvo

#include <gtest/gtest.h>

#include <memory>

#include "components/rig_skeleton_flip_clip.h"
#include "components/rig_skeleton_flip_track.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/timeline/clip_graph.h"
#include "engine/timeline/timeline_player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rig_skeleton.h"
#include "tests/engine/render/render_fixture.h"

namespace components_test {
namespace {

using nuvo::testing::PixelNear;

// The clip itself: an unedited clip is all false; each instance carries its own copy of the
// template, made in the graph with no inputs; the clip supports nothing beyond playing.
TEST(RigSkeletonFlipClipTest, InstancesCopyTheTemplate) {
  RigSkeletonFlipClip clip;
  EXPECT_FALSE(clip.template_.flipX);
  EXPECT_FALSE(clip.template_.flipY);
  EXPECT_EQ(clip.Capabilities(), nuvo::ClipCapabilities::None);
  clip.template_.flipY = true;
  nuvo::ClipGraph graph;
  nuvo::ClipInstance& first = clip.CreateInstance(graph, nullptr);
  nuvo::ClipInstance& second = clip.CreateInstance(graph, nullptr);
  EXPECT_EQ(graph.InstanceCount(), 2u);
  EXPECT_EQ(first.InputCount(), 0);
  auto* a = first.BehaviourAs<RigSkeletonFlipBehaviour>();
  auto* b = second.BehaviourAs<RigSkeletonFlipBehaviour>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(a->flipY);
  a->flipX = true;
  a->flipY = false;
  EXPECT_FALSE(b->flipX);
  EXPECT_TRUE(b->flipY);
  EXPECT_FALSE(clip.template_.flipX);
  EXPECT_TRUE(clip.template_.flipY);
}

// A skeleton on a timeline with a flip track, drawn by the real renderer: a body at the pivot (the
// screen's centre, 32, 18 from the bottom-left) with an arm to its right (centred at 42, 22) and a
// forearm hanging down from it (rotated with the arm; centred at 42, 14). Mirrored, both sit at x 22.
class RigSkeletonFlipTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    nuvo::Time::Reset();
    nuvo::Time::SetFixedStep(0.1);
    nuvo::GameObject* canvas = nuvo::GameObject::Create("Canvas");
    canvas->AddComponent<nuvo::Canvas>();
    figure = nuvo::GameObject::Create("figure", canvas);
    figure->AddComponent<nuvo::RectTransform>()->Stretch();
    skeleton = figure->AddComponent<nuvo::RigSkeleton>();
    skeleton->SetColor(nuvo::Color{1, 1, 1, 1});
    skeleton->bones = {{"body", -1, {0, 0}, 0, {}, {8, 16}},
                       {"arm", 0, {10, 4}, -90, {}, {4, 8}},
                       {"forearm", 1, {8, 0}, 0, {}, {4, 8}}};
  }
  // A timeline of one flip track bound to the figure, one clip from 0.5 s for 1 s.
  void Play(bool flipX) {
    auto timeline = std::make_shared<nuvo::Timeline>();
    auto track = std::make_unique<RigSkeletonFlipTrack>();
    auto clip = std::make_shared<RigSkeletonFlipClip>();
    clip->template_.flipX = flipX;
    track->clips.push_back({0.5, 1.0, clip});
    track->binding = figure;
    timeline->tracks.push_back(std::move(track));
    figure->AddComponent<nuvo::TimelinePlayer>()->timeline = timeline;
  }
  // The screen once the timeline has played to about `seconds`.
  nuvo::Bitmap At(double seconds) {
    while (nuvo::Time::TimeSinceStart() < seconds - 0.05) nuvo::FrameLoop::RunFrame();
    return Frame();
  }
  // Whether the arm and forearm are drawn on the right (x 42) and nothing on the left (x 22), or the
  // other way round. Screen rows count from the top: y 22 is row 14, y 14 row 22.
  static ::testing::AssertionResult ArmOn(const nuvo::Bitmap& shot, bool right) {
    const int lit = right ? 42 : 22;
    const int dark = right ? 22 : 42;
    for (int row : {14, 22}) {
      if (auto r = PixelNear(shot, lit, row, 255, 255, 255); !r) return r;
      if (auto r = PixelNear(shot, dark, row, 0, 0, 0); !r) return r;
    }
    return PixelNear(shot, 32, 18, 255, 255, 255);  // the body
  }

  nuvo::GameObject* figure = nullptr;
  nuvo::RigSkeleton* skeleton = nullptr;
};

// An active flip-X clip mirrors the figure about its pivot; before the clip and after its end the
// figure is drawn as it is. An unedited clip leaves it unflipped while active.
TEST_F(RigSkeletonFlipTest, FlipXWhileTheClipIsActive) {
  Play(true);
  EXPECT_TRUE(ArmOn(At(0.2), true));
  EXPECT_TRUE(ArmOn(At(1.0), false));
  EXPECT_EQ(skeleton->ScaleX(), -1);
  EXPECT_EQ(skeleton->ScaleY(), 1);
  EXPECT_TRUE(ArmOn(At(2.0), true));
  EXPECT_EQ(skeleton->ScaleX(), 1);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(RigSkeletonFlipTest, UneditedClipLeavesItUnflipped) {
  Play(false);
  EXPECT_TRUE(ArmOn(At(1.0), true));
  EXPECT_EQ(skeleton->ScaleX(), 1);
  EXPECT_EQ(skeleton->ScaleY(), 1);
}

}  // namespace
}  // namespace components_test

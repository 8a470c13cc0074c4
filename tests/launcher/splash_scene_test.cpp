#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/media/video_player.h"
#include "launcher/splash_scene.h"
#include "tests/launcher/builtin_scene_fixture.h"

namespace {

using nuvo::FrameLoop;
using nuvo::GameObject;
using nuvo::SceneManager;
using nuvo::VideoPlayer;

class SplashTest : public holdfasts::testing::BuiltinSceneTest {
 protected:
  void SetUp() override {
    BuiltinSceneTest::SetUp();
    listener = SceneManager::Get().AddSceneLoadedListener([this](const std::string& name) { loaded.push_back(name); });
  }
  void TearDown() override {
    SceneManager::Get().RemoveSceneLoadedListener(listener);
    BuiltinSceneTest::TearDown();
  }
  static void RunFrames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame();
  }
  // A player on a fresh object, with a clip of `length` seconds.
  static VideoPlayer* MakePlayer(double length, bool playOnAwake = true) {
    auto* player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    player->SetClip(nuvo::VideoClip{"clip", length});
    player->SetPlayOnAwake(playOnAwake);
    return player;
  }

  std::vector<std::string> loaded;
  int listener = 0;
};

// Headless playback advances by the frame clock and reaches the end once after the clip's length
// (0.1 s a frame, the first frame has no duration); a looping clip reaches it again and keeps playing.
TEST_F(SplashTest, PlayerReachesTheEndByGameTime) {
  VideoPlayer* once = MakePlayer(0.5);
  VideoPlayer* looping = MakePlayer(0.5);
  looping->SetLooping(true);
  std::vector<std::int64_t> onceEnds, loopEnds;
  once->loopPointReached.AddListener([&](VideoPlayer* p) {
    EXPECT_EQ(p, once);
    onceEnds.push_back(nuvo::Time::FrameCount());
  });
  looping->loopPointReached.AddListener([&](VideoPlayer*) { loopEnds.push_back(nuvo::Time::FrameCount()); });
  RunFrames(5);
  EXPECT_TRUE(once->IsPlaying());
  EXPECT_TRUE(onceEnds.empty());
  RunFrames(10);
  EXPECT_EQ(onceEnds, (std::vector<std::int64_t>{6}));
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_DOUBLE_EQ(once->PlaybackTime(), 0.5);
  EXPECT_EQ(loopEnds.size(), 2u);
  EXPECT_TRUE(looping->IsPlaying());
}

// A player that does not play on awake waits for Play; a player without a clip warns and stays still.
TEST_F(SplashTest, PlayerWaitsForPlayAndNeedsAClip) {
  VideoPlayer* waiting = MakePlayer(0.2, false);
  int ends = 0;
  waiting->loopPointReached.AddListener([&](VideoPlayer*) { ++ends; });
  RunFrames(5);
  EXPECT_EQ(ends, 0);
  waiting->Play();
  RunFrames(3);
  EXPECT_EQ(ends, 1);

  auto* empty = GameObject::Create("Empty")->AddComponent<VideoPlayer>();
  empty->Play();
  EXPECT_FALSE(empty->IsPlaying());
  EXPECT_EQ(CountLines(nuvo::LogType::Warning), 1);
}

// The shipped splash scene plays its clip, and at its end loads "Launch" exactly once.
TEST_F(SplashTest, SplashLoadsLaunchAtTheVideosEnd) {
  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("SplashScene"));
  auto* player = GameObject::Find("SplashScene/RawImage")->GetComponent<VideoPlayer>();
  ASSERT_NE(player, nullptr);
  const double length = player->Length();
  ASSERT_GT(length, 0);
  while (nuvo::Time::TimeSinceStart() < length - 0.15) FrameLoop::RunFrame();
  EXPECT_EQ(loaded, (std::vector<std::string>{"SplashScene"}));
  RunFrames(10);
  EXPECT_EQ(loaded, (std::vector<std::string>{"SplashScene", "Launch"}));
  EXPECT_EQ(SceneManager::Get().ActiveScene().Name(), "Launch");
  EXPECT_EQ(ErrorLines(), 0);
}

// A splash component destroyed before the clip ends does nothing at the end (its subscription stays
// on the player but finds the component gone); a splash without "RawImage" reports it.
TEST_F(SplashTest, GoneOrMisbuiltSplashIsHarmless) {
  GameObject* root = GameObject::Create("Splash");
  GameObject* raw = GameObject::Create("RawImage", root);
  auto* player = raw->AddComponent<VideoPlayer>();
  player->SetClip(nuvo::VideoClip{"clip", 0.3});
  auto* splash = root->AddComponent<SplashScene>();
  nuvo::Destroy(splash);
  RunFrames(8);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(loaded.empty());

  GameObject::Create("Lonely")->AddComponent<SplashScene>();
  EXPECT_EQ(ErrorLines(), 1);
}

}  // namespace

#include "engine/media/video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "engine/media/media_component_types.h"
#include "engine/media/video_decoder.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_component_types.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;
using nuvo::FrameLoop;
using nuvo::GameObject;
using nuvo::VideoPlayer;

// Clips written by ffmpeg, made once for the suite: half a second of red, then half a second of blue.
class VideoPlayerTest : public nuvo::testing::EngineTest {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir("video");
    MakeClip("clip.mp4", {});
    MakeClip("clip.h264", {"-f", "h264"});  // a bare stream: its length is nowhere written
    dir->WriteFile("broken.mp4", "not a video at all");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static void MakeClip(const std::string& name, std::vector<std::string> format) {
    std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=red:s=64x48:r=25:d=1,drawbox=c=blue:t=fill:enable='gte(t,0.5)'",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.push_back((*dir / name).string());
    ChildProcess ffmpeg(argv, {}, *dir / "ffmpeg.txt");
    ASSERT_EQ(ffmpeg.Wait(std::chrono::seconds(60)), 0) << ReadFileText(*dir / "ffmpeg.txt");
  }

  void SetUp() override {
    EngineTest::SetUp();
    nuvo::RegisterUiComponentTypes();
    nuvo::RegisterMediaComponentTypes();
    nuvo::Resources::SetRoot(dir->Path());
  }
  void TearDown() override {
    nuvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }

  // A player for the named clip on a new object with a raw image, as the splash scene builds it.
  VideoPlayer* Player(const std::string& clip, bool looping = false) {
    GameObject* go = GameObject::Create("Video");
    go->AddComponent<nuvo::RawImage>();
    auto* player = go->AddComponent<VideoPlayer>();
    player->SetLooping(looping);
    player->SetClip(nuvo::VideoClip{"clip", 0, dir->Path() / clip});
    player->loopPointReached.AddListener([this](VideoPlayer*) { ends.push_back(nuvo::Time::TimeSinceStart()); });
    return player;
  }
  static void RunUntil(double seconds) {
    while (nuvo::Time::TimeSinceStart() < seconds - 1e-9) FrameLoop::RunFrame();
  }
  static nuvo::Color Centre(const VideoPlayer* player) {
    const nuvo::Texture2D* tex = player->Texture();
    return tex->GetPixel(tex->Width() / 2, tex->Height() / 2);
  }
  static bool IsRed(const nuvo::Color& c) { return c.r > 0.8f && c.b < 0.25f && c.a == 1; }
  static bool IsBlue(const nuvo::Color& c) { return c.b > 0.8f && c.r < 0.25f && c.a == 1; }

  static TempDir* dir;
  std::vector<double> ends;
};
TempDir* VideoPlayerTest::dir = nullptr;

// The pictures follow the clock into the texture the raw image shows, and the end comes once, at the
// clip's real length (whether the file states it or only its packets tell).
TEST_F(VideoPlayerTest, PlaysThePicturesAndEndsAtTheRealEnd) {
  for (const char* clip : {"clip.mp4", "clip.h264"}) {
    SCOPED_TRACE(clip);
    ends.clear();
    VideoPlayer* player = Player(clip);
    EXPECT_NEAR(player->Length(), 1.0, 0.001);
    FrameLoop::RunFrame();
    const double started = nuvo::Time::TimeSinceStart() - player->PlaybackTime();
    EXPECT_EQ(player->GetGameObject()->GetComponent<nuvo::RawImage>()->Texture(), player->Texture());
    EXPECT_EQ(player->Texture()->Width(), 64);
    EXPECT_EQ(player->Texture()->Height(), 48);
    EXPECT_TRUE(IsRed(Centre(player)));
    RunUntil(started + 0.4);
    EXPECT_TRUE(IsRed(Centre(player)));
    RunUntil(started + 0.6);
    EXPECT_TRUE(IsBlue(Centre(player)));
    RunUntil(started + 0.9);
    EXPECT_TRUE(ends.empty());
    RunUntil(started + 1.5);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0] - started, 1.0, 0.1 + 1e-6);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(IsBlue(Centre(player)));  // the last picture stays
    nuvo::Destroy(player->GetGameObject());
    FrameLoop::RunFrame();
  }
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 0);
}

// A looping clip goes back to its first picture at the end and keeps playing; Play after the end
// starts again from the start.
TEST_F(VideoPlayerTest, LoopsAndReplaysFromTheStart) {
  VideoPlayer* looping = Player("clip.mp4", true);
  FrameLoop::RunFrame();
  RunUntil(1.25);
  EXPECT_EQ(ends.size(), 1u);
  EXPECT_TRUE(looping->IsPlaying());
  EXPECT_TRUE(IsRed(Centre(looping)));
  RunUntil(1.8);
  EXPECT_TRUE(IsBlue(Centre(looping)));

  looping->SetLooping(false);
  RunUntil(2.5);
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_FALSE(looping->IsPlaying());
  looping->Play();
  EXPECT_TRUE(IsRed(Centre(looping)));
  EXPECT_TRUE(looping->IsPlaying());
}

// A clip that cannot be opened is reported and counts as played to its end as soon as it starts, so
// nothing waiting for the end ever hangs; a clip path leaving the built-in resources is refused.
TEST_F(VideoPlayerTest, UnreadableClipEndsAtOnce) {
  for (const char* clip : {"broken.mp4", "missing.mp4"}) {
    ends.clear();
    lines.clear();
    Player(clip);
    ASSERT_EQ(CountLines(nuvo::LogType::Error), 1) << clip;
    EXPECT_NE(lines.back().second.find(clip), std::string::npos) << lines.back().second;
    EXPECT_TRUE(ends.empty());
    FrameLoop::RunFrame();
    EXPECT_EQ(ends.size(), 1u) << clip;
  }

  lines.clear();
  scenes["Bad"] = R"({"objects":[{"name":"V","components":[{"type":"VideoPlayer","clipFile":"../clip.mp4"}]}]})";
  nuvo::SceneManager::Get().LoadSceneNow("Bad");
  EXPECT_GE(CountLines(nuvo::LogType::Error) + CountLines(nuvo::LogType::Exception), 1);
}

// The document field names a file under the built-in resources.
TEST_F(VideoPlayerTest, SceneDocumentsNameTheClipFile) {
  scenes["Splash"] = R"({"objects":[{"name":"RawImage","components":[
      {"type":"RawImage"},{"type":"VideoPlayer","clipName":"splash","clipFile":"clip.mp4"}]}]})";
  ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Splash"));
  auto* player = GameObject::Find("RawImage")->GetComponent<VideoPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Clip()->name, "splash");
  EXPECT_NEAR(player->Length(), 1.0, 0.001);
  EXPECT_EQ(CountLines(nuvo::LogType::Error), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/media/media_component_types.h"
#include "engine/media/video_player.h"
#include "engine/ui/ui_component_types.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::TempDir;
using nuvo::testing::PixelNear;

// A clip shown the way the splash scene shows it: a raw image under a canvas with no rectangle of its
// own, so it fills the screen, drawn by the real headless renderer.
class VideoDrawingTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    nuvo::Time::Reset();
    nuvo::Time::SetFixedStep(0.1);
    nuvo::RegisterUiComponentTypes();
    nuvo::RegisterMediaComponentTypes();
    // Green for half a second, then white: 16 × 9, stretched over the 64 × 36 screen.
    ChildProcess ffmpeg({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                         "color=c=0x00ff00:s=16x9:r=25:d=1,drawbox=c=white:t=fill:enable='gte(t,0.5)'", "-c:v",
                         "libx264", "-pix_fmt", "yuv444p", (dir / "clip.mp4").string()});
    ASSERT_EQ(ffmpeg.Wait(std::chrono::seconds(60)), 0);
    nuvo::Resources::SetRoot(dir.Path());
    nuvo::SceneManager::Get().SetSceneSource([](const std::string&) -> std::optional<std::string> {
      return R"({"name": "Splash", "objects": [{"name": "Splash", "components": [{"type": "Canvas"}],
        "children": [{"name": "RawImage", "components": [{"type": "RawImage"},
          {"type": "VideoPlayer", "clipFile": "clip.mp4"}]}]}]})";
    });
  }
  void TearDown() override {
    nuvo::Resources::SetRoot({});
    nuvo::Time::SetFixedStep(0);
    RenderTest::TearDown();
  }
  TempDir dir{"video"};
};

// The screen shows the picture due, corner to corner, and the next one when its time comes.
TEST_F(VideoDrawingTest, PicturesFillTheScreen) {
  ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Splash"));
  nuvo::Bitmap first = Frame();
  for (auto [x, y] : {std::pair{1, 1}, {32, 18}, {62, 34}}) EXPECT_TRUE(PixelNear(first, x, y, 0, 255, 0));
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 255, 255, 255));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

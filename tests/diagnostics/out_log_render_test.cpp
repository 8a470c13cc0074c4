// The screen lines as the renderer draws them: red ink in the log's lines at the top-left, nothing
// below them, on the headless screen.

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/out_log.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/engine/render/render_fixture.h"

namespace {

class OutLogRenderTest : public nuvo::testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    OutLog::ClearShared();
    nuvo::Log::SetConsole(false);
  }
  void TearDown() override {
    RenderTest::TearDown();
    OutLog::ClearShared();
    nuvo::Log::SetConsole(true);
  }
};

struct Ink {
  int red = 0;    // strong red: red high, green and blue low
  int other = 0;  // lit with some green or blue (anti-aliased edges of red text are darker red only)
};

Ink InkIn(const nuvo::Bitmap& shot, int top, int bottom) {
  Ink ink;
  for (int y = top; y < bottom && y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = shot.Pixel(x, y);
      if (p[0] > 200 && p[1] < 40 && p[2] < 40) ++ink.red;
      if (p[1] > 40 || p[2] > 40) ++ink.other;
    }
  return ink;
}

// An error with an empty stack trace gives one line of red text at the top (size 20: a 25-pixel
// line) and an empty one below it; nothing else is drawn. Warnings draw nothing.
TEST_F(OutLogRenderTest, ErrorLinesAreDrawnInRed) {
  nuvo::GameObject::Create("OutLog")->AddComponent<OutLog>();
  nuvo::Log::Warning("WWWW");
  EXPECT_EQ(InkIn(Frame(), 0, nuvo::testing::kScreenHeight).red, 0);

  nuvo::Log::Error("EEEE");
  const nuvo::Bitmap shot = Frame();
  const Ink line = InkIn(shot, 0, 25);
  EXPECT_GT(line.red, 20);
  EXPECT_EQ(line.other, 0);
  const Ink below = InkIn(shot, 25, nuvo::testing::kScreenHeight);
  EXPECT_EQ(below.red + below.other, 0);
  EXPECT_TRUE(errors.size() == 1 && errors[0] == "EEEE") << ::testing::PrintToString(errors);
}

}  // namespace

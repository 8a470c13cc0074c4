#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"
#include "engine/ui/gui_column.h"

namespace nuvo {
namespace {

// Draws red lines one below the other, like an on-screen log does.
class LineDrawer : public Behaviour {
 public:
  std::vector<std::string> lines;
  int passes = 0;
  void OnGUI() override {
    ++passes;
    GUI::SetColor(Color{1, 0, 0, 1});
    GUIStyle style;
    style.fontSize = 20;
    style.textColor = Color{1, 0, 0, 1};
    for (const auto& line : lines) GUIColumn::Label(line, style);
  }
};

class GuiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SceneManager::Get().Reset();
    GUI::BeginPass();
  }
};

// Each frame's drawing pass records its labels afresh (nothing piles up across frames), laid out from
// the top-left one line apart, a several-line text taking several lines; the colour tints the style.
TEST_F(GuiTest, DrawingPassRecordsLabels) {
  Screen::SetSize(640, 360);
  auto* drawer = GameObject::Create("log")->AddComponent<LineDrawer>();
  drawer->lines = {"first", "trace line 1\ntrace line 2\n", "third"};
  FrameLoop::RunFrame();
  FrameLoop::RunFrame();
  EXPECT_EQ(drawer->passes, 2);
  const auto labels = GUI::Labels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "first");
  EXPECT_EQ(labels[0].position, (Rect{0, 0, 640, 25}));
  EXPECT_EQ(labels[1].position, (Rect{0, 25, 640, 50}));
  EXPECT_EQ(labels[2].position.y, 75);
  EXPECT_EQ(labels[0].style.fontSize, 20);
  EXPECT_EQ(labels[0].TextColor(), (Color{1, 0, 0, 1}));

  // A second pass within the frame replaces the first: its labels are drawn once.
  GUI::BeginPass();
  EXPECT_TRUE(GUI::Labels().empty());
  GUI::Label(Rect{10, 10, 100, 20}, "again");
  ASSERT_EQ(GUI::Labels().size(), 1u);
  EXPECT_EQ(GUI::Labels()[0].color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(GUIColumn::CursorY(), 0);
  Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

}  // namespace
}  // namespace nuvo

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/pointer_input.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace nuvo {
namespace {

// Writes down every event it gets, with the record's facts that matter.
class Recorder : public EventTrigger {
 public:
  std::vector<std::string> events;
  PointerEventData last;
  void Note(const char* what, PointerEventData& e) {
    events.emplace_back(what);
    last = e;
  }
  void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(64, 36);
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    EventSystem::Reset();
    SceneManager::Get().Reset();
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
  }
  // An image control over a rectangle from the screen's top-left, in pixels.
  GameObject* Control(const char* name, float x, float y, float w, float h) {
    GameObject* object = GameObject::Create(name, canvas);
    auto* rt = object->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, -y};
    rt->sizeDelta = {w, h};
    object->AddComponent<Image>();
    return object;
  }
  static void Act(PointerAction::Kind kind, float x, float y) {
    PointerInput::Push(PointerAction{kind, x, y, 0, -1});
    EventSystem::Process();
  }

  GameObject* canvas = nullptr;
};

using Kind = PointerAction::Kind;

// Press and release on a button clicks it once; a release elsewhere does not; the pressed tint shows
// while it is held.
TEST_F(EventSystemTest, PressAndReleaseClicksOnce) {
  GameObject* object = Control("ok", 10, 10, 20, 10);
  auto* button = object->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Act(Kind::Down, 15, 15);
  EXPECT_EQ(object->GetComponent<Image>()->Tint(), button->colors.pressedColor);
  Act(Kind::Up, 15, 15);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(object->GetComponent<Image>()->Tint(), button->colors.highlightedColor);
  Act(Kind::Down, 15, 15);
  Act(Kind::Move, 50, 30);
  Act(Kind::Up, 50, 30);
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(false);
  Act(Kind::Down, 15, 15);
  Act(Kind::Up, 15, 15);
  EXPECT_EQ(clicks, 1);
}

// A button under a canvas group that turns input off neither clicks nor shows a press; turning the
// group back on (or disabling it) lets the click through again.
TEST_F(EventSystemTest, GroupNotInteractableStopsTheButton) {
  GameObject* panel = GameObject::Create("panel", canvas);
  auto* group = panel->AddComponent<CanvasGroup>();
  group->interactable = false;
  GameObject* object = Control("ok", 10, 10, 20, 10);
  object->SetParent(panel);
  auto* button = object->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Act(Kind::Down, 15, 15);
  EXPECT_NE(object->GetComponent<Image>()->Tint(), button->colors.pressedColor);
  Act(Kind::Up, 15, 15);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->Click());
  group->SetEnabled(false);
  Act(Kind::Down, 15, 15);
  Act(Kind::Up, 15, 15);
  EXPECT_EQ(clicks, 1);
}

// A drag gives begin once past the threshold, drag for each move, end at the release, and no click;
// the record carries position (from the bottom-left), delta and press position.
TEST_F(EventSystemTest, DragBeginEachMoveEnd) {
  auto* recorder = Control("pad", 0, 0, 64, 36)->AddComponent<Recorder>();
  Act(Kind::Move, 10, 10);
  Act(Kind::Down, 10, 10);
  Act(Kind::Move, 12, 10);  // under the threshold: no drag yet
  Act(Kind::Move, 25, 10);
  Act(Kind::Move, 30, 12);
  Act(Kind::Up, 30, 12);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"enter", "down", "begin", "drag", "drag", "up", "end"}));
  EXPECT_EQ(recorder->last.position, (Vector2{30, 24}));
  EXPECT_EQ(recorder->last.pressPosition, (Vector2{10, 26}));
  EXPECT_EQ(recorder->last.delta, (Vector2{0, 0}));

  recorder->events.clear();
  Act(Kind::Down, 30, 12);
  Act(Kind::Up, 30, 12);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(recorder->last.clickCount, 2);  // right after the first press: a double click
}

// The top-most control takes the pointer; a control under one that blocks gets nothing. A graphic that
// is no raycast target, or sits under a canvas group that lets the pointer through, does not block.
TEST_F(EventSystemTest, TopMostControlBlocksThoseUnder) {
  auto* under = Control("under", 0, 0, 64, 36)->AddComponent<Recorder>();
  GameObject* cover = Control("cover", 0, 0, 32, 36);
  auto* top = cover->AddComponent<Recorder>();
  Act(Kind::Down, 10, 10);
  Act(Kind::Up, 10, 10);
  EXPECT_TRUE(under->events.empty());
  EXPECT_EQ(top->events, (std::vector<std::string>{"enter", "down", "up", "click"}));
  Act(Kind::Move, 50, 10);
  EXPECT_EQ(top->events.back(), "exit");
  EXPECT_EQ(under->events, (std::vector<std::string>{"enter"}));

  under->events.clear();
  cover->GetComponent<Image>()->SetRaycastTarget(false);
  Act(Kind::Down, 10, 10);
  EXPECT_EQ(under->events, (std::vector<std::string>{"down"}));
  Act(Kind::Up, 10, 10);
  under->events.clear();
  cover->GetComponent<Image>()->SetRaycastTarget(true);
  cover->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Act(Kind::Down, 10, 10);
  EXPECT_EQ(under->events, (std::vector<std::string>{"down"}));
  Act(Kind::Up, 10, 10);
}

// A dropdown opens its list under itself on a click; choosing an option sets the value, fires the
// event once and closes the list; a click outside the options closes it and changes nothing.
TEST_F(EventSystemTest, DropdownOpensChoosesAndCloses) {
  GameObject* object = Control("pick", 10, 5, 20, 6);
  auto* dropdown = object->AddComponent<Dropdown>();
  GameObject::Create("Label", object)->AddComponent<Text>();
  dropdown->AddOptions({"a", "b", "c"});
  std::vector<int> changes;
  dropdown->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
  EXPECT_EQ(object->GetComponentInChildren<Text>()->GetText(), "a");
  auto click = [](float x, float y) {
    Act(Kind::Down, x, y);
    Act(Kind::Up, x, y);
  };
  click(20, 8);
  ASSERT_TRUE(dropdown->IsExpanded());
  click(20, 20);  // the second option: rows of 6 px from y = 11
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->Value(), 1);
  EXPECT_EQ(changes, std::vector<int>{1});
  EXPECT_EQ(object->GetComponentInChildren<Text>()->GetText(), "b");
  click(20, 8);
  ASSERT_TRUE(dropdown->IsExpanded());
  click(60, 2);  // outside
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->Value(), 1);
  EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace nuvo

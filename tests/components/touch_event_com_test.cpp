#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/host_modules.h"
#include "components/touch_event_com.h"
#include "engine/core/frame_loop.h"
#include "engine/lua/lua_env.h"
#include "tests/components/components_fixture.h"
#include "tests/support/lua_chunks.h"

namespace components_test {
namespace {

using nuvo::PointerEventData;
using Kind = nuvo::PointerAction::Kind;

class TouchEventComTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    pad = Control("pad", 10, 10, 40, 20);
    relay = pad->AddComponent<TouchEventCom>();
  }
  // Registers a recording callback for each of the seven raised kinds.
  void RecordAll() {
    auto note = [this](const char* what) {
      return [this, what](PointerEventData e) {
        events.emplace_back(what);
        last = e;
      };
    };
    relay->AddPointerEnterListener(note("enter"));
    relay->AddPointerDownListener(note("down"));
    relay->AddPointerUpListener(note("up"));
    relay->AddClickListener(note("click"));
    relay->AddDragBeginListener(note("begin"));
    relay->AddDragListener(note("drag"));
    relay->AddDragEndListener(note("end"));
  }
  void AddEntry(nuvo::PointerEventKind kind, const char* what) {
    relay->entries.push_back({kind, {}});
    relay->entries.back().callback.AddListener([this, what](PointerEventData&) { events.emplace_back(what); });
  }

  nuvo::GameObject* pad = nullptr;
  TouchEventCom* relay = nullptr;
  std::vector<std::string> events;
  PointerEventData last;
};

// Gestures from pointer actions, through the event system's input step: each callback in the order the
// events come, each as often as the event system reports it.
TEST_F(TouchEventComTest, GesturesRaiseTheirCallbacksInOrder) {
  struct Case {
    const char* gesture;
    std::vector<nuvo::PointerAction> actions;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"drag",
       {{Kind::Down, 20, 20}, {Kind::Move, 35, 20}, {Kind::Move, 40, 22}, {Kind::Move, 44, 24}, {Kind::Up, 44, 24}},
       {"enter", "down", "begin", "drag", "drag", "drag", "up", "end"}},
      {"press elsewhere, release on it", {{Kind::Down, 2, 2}, {Kind::Up, 20, 20}}, {}},
      {"tap", {{Kind::Down, 20, 20}, {Kind::Up, 20, 20}}, {"enter", "down", "up", "click"}},
  };
  RecordAll();
  for (const Case& c : cases) {
    events.clear();
    nuvo::EventSystem::Reset();
    for (const auto& action : c.actions) nuvo::PointerInput::Push(action);
    nuvo::FrameLoop::RunFrame();
    EXPECT_EQ(events, c.expected) << c.gesture;
  }
  // The tap's click record is the event system's: positions from the bottom-left.
  EXPECT_EQ(last.position, (nuvo::Vector2{20, 16}));
}

// Kinds with no registration do nothing, and the trigger's entries for the seven relayed kinds never
// run; pointer exit keeps the trigger's own behaviour. A second registration replaces the first.
TEST_F(TouchEventComTest, UnregisteredKindsAndTriggerEntries) {
  AddEntry(nuvo::PointerEventKind::PointerDown, "down entry");
  AddEntry(nuvo::PointerEventKind::PointerClick, "click entry");
  AddEntry(nuvo::PointerEventKind::PointerExit, "exit entry");
  relay->AddClickListener([this](PointerEventData) { events.emplace_back("A"); });
  relay->AddClickListener([this](PointerEventData) { events.emplace_back("B"); });
  relay->AddClickBeginListener([this](PointerEventData) { events.emplace_back("click begin"); });
  Act(Kind::Down, 20, 20);
  Act(Kind::Up, 20, 20);
  Act(Kind::Move, 60, 30);  // leaves the pad
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(events, (std::vector<std::string>{"B", "exit entry"}));
}

class TouchEventComLuaTest : public TouchEventComTest {
 protected:
  void SetUp() override {
    TouchEventComTest::SetUp();
    holdfasts::HostScriptModules().RegisterScriptTypes();
    env = std::make_unique<nuvo::LuaEnv>();
    env->Global().Set("relay", relay);
  }
  void TearDown() override {
    relay->RequestDestroy();
    nuvo::ComponentDispatcher::Get().FlushDestroyed();
    env.reset();
    TouchEventComTest::TearDown();
  }
  nuvo::LuaValue Eval(const std::string& chunk) { return holdfasts::test::EvalChunk(*env, chunk); }

  std::unique_ptr<nuvo::LuaEnv> env;
};

// A script's listener that raises is one exception line; the frame goes on and the next action's
// events reach their listeners. The records scripts get are copies that outlive the event system's.
TEST_F(TouchEventComLuaTest, RaisingListenerIsOneLineAndTheFrameGoesOn) {
  env->DoString(
      "clicks = 0\n"
      "relay:AddPointerDownListener(function(e) error('down failed') end)\n"
      "relay:AddClickListener(function(e) clicks = clicks + 1; kept = e end)\n");
  Act(Kind::Down, 20, 20);
  Act(Kind::Up, 20, 20);
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(CountLines(nuvo::LogType::Exception), 1);
  EXPECT_EQ(Eval("return clicks").AsInteger(), 1);
  nuvo::EventSystem::Reset();
  EXPECT_EQ(Eval("return kept.position.x .. ',' .. kept.position.y .. ',' .. kept.clickCount").AsString(), "20.0,16.0,1");
  EXPECT_EQ(Eval("return kept.pointerPress == relay:GetGameObject()").AsBoolean(), true);
}

// A script raises the click itself with a record of its own: the click callback gets that record.
TEST_F(TouchEventComLuaTest, ScriptCallsOnPointerClickWithItsRecord) {
  env->DoString(
      "relay:AddClickListener(function(e) got = e.clickCount .. '@' .. e.position.x end)\n"
      "local record = PointerEventData()\n"
      "record.clickCount = 3\n"
      "record.position = Vector2(7, 8)\n"
      "relay:OnPointerClick(record)\n");
  EXPECT_EQ(Eval("return got").AsString(), "3@7.0");
}

}  // namespace
}  // namespace components_test

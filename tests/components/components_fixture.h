#pragma once
// Shared fixture of the component tests: a clean engine at a fixed frame step (engine_fixture.h), a
// small screen with one overlay canvas, controls placed on it by screen pixels, and the pointer.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/pointer_input.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/core/engine_fixture.h"

namespace components_test {

class ComponentsTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    nuvo::Screen::SetSize(64, 36);
    canvas = nuvo::GameObject::Create("Canvas");
    canvas->AddComponent<nuvo::Canvas>();
  }
  void TearDown() override {
    nuvo::EventSystem::Reset();
    EngineTest::TearDown();
    nuvo::Screen::SetSize(nuvo::Screen::kDefaultWidth, nuvo::Screen::kDefaultHeight);
  }
  // An object with a rectangle from the screen's top-left, in pixels (no graphic yet).
  nuvo::GameObject* Placed(const char* name, float x, float y, float w, float h, nuvo::GameObject* parent = nullptr) {
    nuvo::GameObject* object = nuvo::GameObject::Create(name, parent != nullptr ? parent : canvas);
    auto* rt = object->AddComponent<nuvo::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, -y};
    rt->sizeDelta = {w, h};
    return object;
  }
  // An image control there.
  nuvo::GameObject* Control(const char* name, float x, float y, float w, float h) {
    nuvo::GameObject* object = Placed(name, x, y, w, h);
    object->AddComponent<nuvo::Image>();
    return object;
  }
  // Queues a pointer action (mouse, left button) for the next input step.
  static void Act(nuvo::PointerAction::Kind kind, float x, float y) {
    nuvo::PointerInput::Push(nuvo::PointerAction{kind, x, y, 0, -1});
  }

  nuvo::GameObject* canvas = nullptr;
};

}  // namespace components_test

#pragma once
// The event system: turns pointer actions (the window's mouse and touch, or a headless pointer
// script) into pointer events on the UI's controls. Each action is hit-tested against the graphics of
// every canvas that take the pointer (raycast target set, not under a canvas group that lets it
// through), top-most first: the last drawn of the top-most canvas wins, and a control under it gets
// nothing. The events go to the first component up the hit object's hierarchy that handles them:
// enter/exit as the pointer moves between objects, down, up, click (press and release on the same
// handler), and begin-drag/drag/end-drag once a pressed pointer moves past the drag threshold.

#include <functional>
#include <map>

#include "engine/render/pointer_input.h"
#include "engine/ui/pointer_event_data.h"

namespace nuvo {

class GameObject;

class EventSystem {
 public:
  static constexpr float kDragThreshold = 10;    // screen pixels
  static constexpr double kClickInterval = 0.3;  // seconds between clicks that count as one series

  // Joins the frame loop's input step once (canvases call it).
  static void Install();
  // Takes the waiting pointer actions and sends their events (the input step does this every frame).
  static void Process();
  // A filter sees each waiting action before the controls do and returns true when it took the
  // action (a web view over the controls): the controls then never see it. Filters run in the order
  // added; the first that takes an action ends its way.
  using Filter = std::function<bool(const PointerAction&)>;
  static int AddFilter(Filter filter);
  static void RemoveFilter(int id);
  // One action, now; `y` in screen pixels from the top (as actions come).
  static void Handle(const PointerAction& action);

  // The top-most object under a screen position (pixels from the bottom-left) that takes the pointer.
  static GameObject* RaycastTop(float x, float y);
  // Forgets every pointer (tests, scene changes).
  static void Reset();
};

}  // namespace nuvo

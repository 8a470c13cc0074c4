#pragma once
// Pointer actions waiting for the event system: presses, moves and releases at screen positions
// (pixels from the top-left corner), from the window's mouse and touch events or from a script of
// timed actions in headless runs. The event system takes them once per frame (input step).

#include <cstdint>
#include <vector>

namespace nuvo {

struct PointerAction {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Move;
  float x = 0;
  float y = 0;
  int button = 0;     // 0 left, 1 right, 2 middle
  int pointerId = -1; // -1 the mouse; 0 and up a finger
};

class PointerInput {
 public:
  static void Push(const PointerAction& action);
  // An action for a later frame (Time::FrameCount()); it joins the queue when that frame is taken.
  static void Schedule(std::int64_t frame, const PointerAction& action);
  // Everything pushed since the last call and everything scheduled up to this frame, in order.
  static std::vector<PointerAction> Take();
  static void Clear();
};

}  // namespace nuvo

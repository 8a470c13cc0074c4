#pragma once
// The event system's record of one pointer event, handed to the handlers of the control under the
// pointer. Positions are screen pixels from the bottom-left corner (y up), like the UI's rectangles.

#include "engine/core/ref.h"
#include "engine/core/math/vector2.h"

namespace nuvo {

class GameObject;

struct PointerEventData {
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  int pointerId = -1;               // -1 the mouse; 0 and up a finger
  Vector2 position;                 // now
  Vector2 delta;                    // since the pointer's last event
  Vector2 pressPosition;            // where the current press began
  InputButton button = InputButton::Left;
  int clickCount = 0;               // presses in a row, each within the click interval of the last
  float clickTime = 0;              // unscaled time of the last click
  bool eligibleForClick = false;
  bool dragging = false;
  Ref<GameObject> pointerEnter;     // the object the pointer is over
  Ref<GameObject> pointerPress;     // the object that took the press (its click handler)
  Ref<GameObject> pointerDrag;      // the object that takes the drag
  Ref<GameObject> lastPress;        // the object that took the previous press (for the click count)
  Ref<GameObject> pointerCurrentRaycast;  // the top-most object hit now
};

}  // namespace nuvo

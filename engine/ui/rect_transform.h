#pragma once
// Where a UI control sits: a rectangle placed inside its parent's rectangle by anchors (fractions of
// the parent, min and max corner), a pivot (fraction of its own size), the pivot's position
// relative to the anchors, and a size delta (its size minus the anchors' span). Units are the canvas's,
// with y growing upwards. An object without one fills its parent's rectangle.
//
// As a Transform, its local scale and the z angle of its local rotation turn and scale what the
// object and its children draw, about the pivot; the layout position stays `anchoredPosition`
// (the local position takes no part in the layout).

#include "engine/assets/rect.h"
#include "engine/core/transform.h"
#include "engine/core/math/vector2.h"

namespace nuvo {

class GameObject;

class RectTransform : public Transform {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};

  // Anchors and size delta that fill the parent.
  void Stretch();
  // This rectangle inside a parent rectangle.
  Rect RectIn(const Rect& parent) const;
  // The rectangle in canvas units (the canvas's own rectangle at the root, see Canvas).
  Rect CanvasRect() const;

  // The rectangle of any object in canvas units: its RectTransform's, or its parent's when it has none,
  // or the canvas's at the canvas object (and an empty one outside any canvas).
  static Rect CanvasRectOf(const GameObject& object);
};

}  // namespace nuvo

#pragma once
// A pair of floats: positions, sizes, anchors and pivots of the UI layout.

namespace nuvo {

struct Vector2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vector2&) const = default;
};

}  // namespace nuvo

#pragma once
// An axis-aligned rectangle in pixels: position of its minimum corner and its size.

namespace nuvo {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float XMin() const { return x; }
  float YMin() const { return y; }
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  bool operator==(const Rect&) const = default;
};

}  // namespace nuvo

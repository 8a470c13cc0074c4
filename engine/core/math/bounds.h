#pragma once
// An axis-aligned box: a centre and a size (its extents are half the size).

#include <algorithm>

#include "engine/core/math/vector3.h"

namespace nuvo {

struct Bounds {
  Bounds() = default;
  Bounds(const Vector3& center, const Vector3& size) : center(center), size(size) {}

  Vector3 center;
  Vector3 size;
  bool operator==(const Bounds&) const = default;

  Vector3 Extents() const { return size * 0.5f; }
  Vector3 Min() const { return center - Extents(); }
  Vector3 Max() const { return center + Extents(); }
  void SetMinMax(const Vector3& min, const Vector3& max) {
    center = (min + max) * 0.5f;
    size = max - min;
  }

  // Points on the faces are inside.
  bool Contains(const Vector3& p) const {
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Grows the box to hold the point, or the other box.
  void Encapsulate(const Vector3& p) {
    const Vector3 lo = Min(), hi = Max();
    SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
              {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
  }
  void Encapsulate(const Bounds& b) {
    Encapsulate(b.Min());
    Encapsulate(b.Max());
  }
  // True when the boxes overlap or touch.
  bool Intersects(const Bounds& b) const {
    const Vector3 lo = Min(), hi = Max(), blo = b.Min(), bhi = b.Max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
  }
};

}  // namespace nuvo

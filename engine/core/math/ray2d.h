#pragma once
// A half-line in 2D: an origin and a direction of length 1.

#include "engine/core/math/vector2.h"

namespace nuvo {

struct Ray2D {
  Ray2D() = default;
  Ray2D(const Vector2& origin, const Vector2& direction) : origin(origin), direction(direction.Normalized()) {}

  Vector2 origin;
  Vector2 direction{1, 0};

  // The point `distance` along the ray.
  Vector2 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace nuvo

#pragma once
// A half-line in 3D: an origin and a direction of length 1.

#include "engine/core/math/vector3.h"

namespace nuvo {

struct Ray {
  Ray() = default;
  Ray(const Vector3& origin, const Vector3& direction) : origin(origin), direction(direction.Normalized()) {}

  Vector3 origin;
  Vector3 direction{0, 0, 1};

  // The point `distance` along the ray.
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace nuvo

#pragma once
// A rotation as a unit quaternion (x, y, z, w). Angles are in degrees; Euler angles apply the
// z rotation first, then x, then y (a rotation about the world's y axis last).

#include "engine/core/math/vector3.h"

namespace nuvo {

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;
  bool operator==(const Quaternion&) const = default;

  static Quaternion Identity() { return {}; }
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // A rotation of `degrees` about `axis` (normalised here; a zero axis gives no rotation).
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  static Quaternion Inverse(const Quaternion& q);
  // Along the shorter arc from a to b, t clamped to 0..1.
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // The angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);

  // The Euler angles (each 0..360) that Euler() turns back into this rotation.
  Vector3 EulerAngles() const;
  Quaternion Normalized() const;

  // This rotation after `o` (o is applied first).
  Quaternion operator*(const Quaternion& o) const;
  // `v` rotated.
  Vector3 operator*(const Vector3& v) const;
};

}  // namespace nuvo

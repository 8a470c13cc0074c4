/*
 * Builds rotations from angles, combines and blends them, and reads the Euler angles back. Euler
 * multiplies three AngleAxis turns in the order y, x, z, and EulerAngles relies on that same
 * order, so the two must change together. Angles are degrees at the interface and radians inside.
 */
#include "engine/core/math/quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nuvo {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// An angle in degrees brought into 0..360.
float Wrap360(float degrees) {
  // fmod keeps the sign, so -90 stays -90 and becomes 270 below. A tiny negative such as -1e-6
  // rounds to exactly 360 when 360 is added, hence the last check.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  return d >= 360.0f ? 0.0f : d;
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  return AngleAxis(yDegrees, {0, 1, 0}) * AngleAxis(xDegrees, {1, 0, 0}) * AngleAxis(zDegrees, {0, 0, 1});
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = axis.Normalized();
  if (n == Vector3{}) return {};
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  // This is the squared length, and dividing by it inverts quaternions of other lengths too: (0,
  // 0, 0, 2) gives w = 2 / 4 = 0.5.
  const float n = Dot(q, q);
  if (n <= 0) return {};
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalized() const {
  const float n = std::sqrt(Dot(*this, *this));
  if (n <= 1e-8f) return {};
  return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quaternion b = bIn;
  float cosTheta = Dot(a, b);
  if (cosTheta < 0) {  // the shorter way round
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa = 1 - t, wb = t;
  // Close to 1 the angle's sine nears 0 and dividing by it loses precision, so the plain linear
  // weights stay; normalising the result restores unit length.
  if (cosTheta < 0.9995f) {
    const float theta = std::acos(cosTheta);
    const float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the absolute value. Rounding can push the dot product
  // just past 1, where acos gives NaN.
  const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Vector3 Quaternion::EulerAngles() const {
  const Quaternion q = Normalized();
  // The rotation matrix entries the three angles are read from (R = Ry * Rx * Rz).
  const float r02 = 2 * (q.x * q.z + q.w * q.y);
  const float r12 = 2 * (q.y * q.z - q.w * q.x);
  const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  const float r10 = 2 * (q.x * q.y + q.w * q.z);
  const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  const float r20 = 2 * (q.x * q.z - q.w * q.y);
  const float sx = std::clamp(-r12, -1.0f, 1.0f);
  const float ax = std::asin(sx);
  float ay, az;
  // With x at 90 degrees either way, the four entries read here all shrink to 0 and carry no
  // angle. The other branch puts the whole turn into y: Euler(90, 30, 10) reads back as about (90,
  // 20, 0).
  if (std::fabs(sx) < 0.99999f) {
    ay = std::atan2(r02, r22);
    az = std::atan2(r10, r11);
  } else {  // straight up or down: y and z turn about the same axis, z is taken as 0
    ay = std::atan2(-r20, r00);
    az = 0;
  }
  return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
  // v + 2w(u x v) + 2u x (u x v), u the vector part.
  const Vector3 u{x, y, z};
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

}  // namespace nuvo

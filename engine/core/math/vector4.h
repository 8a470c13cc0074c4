#pragma once
// Four floats: homogeneous points and the rows and columns of a Matrix4x4.

#include <cmath>

namespace nuvo {

struct Vector4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
  bool operator==(const Vector4&) const = default;

  Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  Vector4 operator-() const { return {-x, -y, -z, -w}; }
  Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }

  float Magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  // This direction with length 1; the zero vector for (nearly) zero vectors.
  Vector4 Normalized() const {
    const float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector4{};
  }
  static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Distance(const Vector4& a, const Vector4& b) { return (a - b).Magnitude(); }
  // a + (b - a) * t, t clamped to 0..1.
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
  }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

}  // namespace nuvo

#pragma once
// A pair of floats: positions, sizes, anchors and pivots of the UI layout, and 2D directions.

#include <cmath>

namespace nuvo {

struct Vector2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vector2&) const = default;

  Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  Vector2 operator/(float s) const { return {x / s, y / s}; }

  float Magnitude() const { return std::sqrt(x * x + y * y); }
  // This direction with length 1; the zero vector for (nearly) zero vectors.
  Vector2 Normalized() const {
    const float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
  // a + (b - a) * t, t clamped to 0..1.
  static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
  }
};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

}  // namespace nuvo

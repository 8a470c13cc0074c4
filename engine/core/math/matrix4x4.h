#pragma once
// A 4x4 matrix of floats, m[row][column], acting on column vectors: a point p becomes M * (p, 1).

#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector3.h"
#include "engine/core/math/vector4.h"

namespace nuvo {

struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool operator==(const Matrix4x4&) const = default;

  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 Zero();
  // Translation * rotation * scale: scales first, then rotates, then moves.
  static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

  // The inverse; the zero matrix when this one cannot be inverted.
  Matrix4x4 Inverse() const;
  Matrix4x4 Transpose() const;
  float Get(int row, int column) const;
  void Set(int row, int column, float value);
  Vector4 GetRow(int row) const;
  Vector4 GetColumn(int column) const;

  // A point through the whole matrix, divided by the resulting w (projections).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // A point through the upper 3x4 part (no projection).
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  // A direction: rotation and scale only.
  Vector3 MultiplyVector(const Vector3& v) const;

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(const Vector4& v) const;
};

}  // namespace nuvo

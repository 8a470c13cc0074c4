/*
 * Builds, inverts and multiplies 4x4 matrices for column vectors, with the translation in the last
 * column. In a product the right-hand matrix acts first, and MultiplyPoint runs through the
 * Vector4 product before dividing by w. The accessors taking a row or column number check it and
 * throw; the arithmetic works on m directly.
 */
#include "engine/core/math/matrix4x4.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace nuvo {
namespace {

// Throws before a bad index can reach outside m; `what` names the offending argument in the
// message.
void CheckIndex(int i, const char* what) {
  if (i < 0 || i > 3) throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " out of range (0 to 3)");
}

}  // namespace

Matrix4x4 Matrix4x4::Zero() {
  Matrix4x4 z;
  for (auto& row : z.m)
    for (float& v : row) v = 0;
  return z;
}

// Each scale component multiplies one column of the rotation, so scaling happens before turning.
// With scale (2, 1, 1) and 90 degrees about z, the point (1, 0, 0) becomes (0, 2, 0), and then t
// is added.
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& rotation, const Vector3& s) {
  // The formulas below hold only for unit length; a near-zero quaternion becomes the identity
  // here.
  const Quaternion q = rotation.Normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r;
  r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[0][1] = 2 * (xy - wz) * s.y;
  r.m[0][2] = 2 * (xz + wy) * s.z;
  r.m[1][0] = 2 * (xy + wz) * s.x;
  r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  r.m[1][2] = 2 * (yz - wx) * s.z;
  r.m[2][0] = 2 * (xz - wy) * s.x;
  r.m[2][1] = 2 * (yz + wx) * s.y;
  r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double a[4][8];
  // The left half starts as this matrix and the right half as the identity. The row steps that
  // turn the left into the identity turn the right into the inverse.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // Even the largest entry left in this column is too small to divide by, so there is no usable
    // inverse. The limit is absolute: a uniform scale of 1e-13 also gives the zero matrix.
    if (std::fabs(a[pivot][col]) < 1e-12) return Zero();
    if (pivot != col) std::swap(a[pivot], a[col]);
    const double inv = 1.0 / a[col][col];
    for (double& v : a[col]) v *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0) continue;
      // Copied first, because the loop overwrites a[r][col] while later columns still need the
      // factor.
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  Matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(a[r][c + 4]);
  return out;
}

Matrix4x4 Matrix4x4::Transpose() const {
  Matrix4x4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m[c][r];
  return t;
}

float Matrix4x4::Get(int row, int column) const {
  CheckIndex(row, "row");
  CheckIndex(column, "column");
  return m[row][column];
}

void Matrix4x4::Set(int row, int column, float value) {
  CheckIndex(row, "row");
  CheckIndex(column, "column");
  m[row][column] = value;
}

Vector4 Matrix4x4::GetRow(int row) const {
  CheckIndex(row, "row");
  return {m[row][0], m[row][1], m[row][2], m[row][3]};
}

Vector4 Matrix4x4::GetColumn(int column) const {
  CheckIndex(column, "column");
  return {m[0][column], m[1][column], m[2][column], m[3][column]};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  const Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  // A w of 0 has no finite point to divide down to, so x, y and z are returned undivided.
  const float w = r.w != 0 ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  // The loop adds into r, so it must start from zero; a default Matrix4x4 is the identity.
  Matrix4x4 r = Zero();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
          m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
}

}  // namespace nuvo

/*
 * Registers the vector, rotation, matrix, ray, bounds and color types as Lua classes, so that
 * scripts can build them, read and write their members and use operators on them. Each group has
 * its own function, and RegisterMathTypesForLua runs them in turn. The script side is built from
 * chained LuaClass calls that pair a name with a member pointer or a small lambda. Repeating a
 * name adds an overload for other argument types. Components supplies the text for the __tostring
 * operators.
 */
#include "engine/lua/math_types_lua.h"

#include <cstdio>
#include <string>

#include "engine/core/math/bounds.h"
#include "engine/core/math/color.h"
#include "engine/core/math/matrix4x4.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/ray.h"
#include "engine/core/math/ray2d.h"
#include "engine/core/math/vector2.h"
#include "engine/core/math/vector3.h"
#include "engine/core/math/vector4.h"
#include "engine/lua/lua_class.h"

namespace nuvo {
namespace {

// "(1, 2.5, 3)": each component in its shortest exact-enough form.
std::string Components(std::initializer_list<float> values) {
  // With %.6g, trailing zeros disappear and six significant digits remain: 1.0f prints as 1 and
  // 0.1f as 0.1. Two floats that differ only beyond those digits therefore print alike, so the
  // text is for reading, not for comparing or restoring values.
  std::string out = "(";
  bool first = true;
  for (float v : values) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(v));
    if (!first) out += ", ";
    out += buffer;
    first = false;
  }
  return out + ")";
}

// What Vector2, Vector3 and Vector4 share: arithmetic, comparison, length and interpolation.
template <class V>
LuaClass<V>& VectorMembers(LuaClass<V>& c) {
  // __mul is registered for both operand orders because Lua also tries the right operand's
  // metamethod, so 2 * v works as well as v * 2. Without __eq, two separate handles with equal
  // components would compare as different objects; Lua calls it only when both operands are
  // userdata (or both tables), so comparing a vector with a number is simply false. A new V needs
  // Magnitude, Normalized, Dot, Distance and Lerp under these exact names, and V{} must be its
  // zero vector.
  return c.Operator("__add", [](const V& a, const V& b) { return a + b; })
      .Operator("__sub", [](const V& a, const V& b) { return a - b; })
      .Operator("__mul", [](const V& a, float s) { return a * s; })
      .Operator("__mul", [](float s, const V& a) { return a * s; })
      .Operator("__div", [](const V& a, float s) { return a / s; })
      .Operator("__unm", [](const V& a) { return -a; })
      .Operator("__eq", [](const V& a, const V& b) { return a == b; })
      .Method("Magnitude", &V::Magnitude)
      .Method("Normalized", &V::Normalized)
      .StaticMethod("Dot", &V::Dot)
      .StaticMethod("Distance", &V::Distance)
      .StaticMethod("Lerp", &V::Lerp)
      .StaticProperty("zero", [] { return V{}; });
}

void RegisterVectors() {
  // The vector classes are named variables, unlike the temporaries used for the other types,
  // because VectorMembers takes a non-const reference and continues the same registration. What
  // depends on the number of components stays here.
  LuaClass<Vector2> v2("Vector2");
  v2.Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Operator("__tostring", [](const Vector2& v) { return Components({v.x, v.y}); })
      .StaticProperty("one", [] { return Vector2{1, 1}; });
  VectorMembers(v2);

  // Cross, Scale and the axis constants exist only for this vector type. The constants fix the
  // convention scripts see: y is up, x is right and z is forward.
  LuaClass<Vector3> v3("Vector3");
  v3.Constructor<float, float, float>()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Operator("__tostring", [](const Vector3& v) { return Components({v.x, v.y, v.z}); })
      .StaticMethod("Cross", &Vector3::Cross)
      .StaticMethod("Scale", &Vector3::Scale)
      .StaticProperty("one", [] { return Vector3{1, 1, 1}; })
      .StaticProperty("up", [] { return Vector3{0, 1, 0}; })
      .StaticProperty("right", [] { return Vector3{1, 0, 0}; })
      .StaticProperty("forward", [] { return Vector3{0, 0, 1}; });
  VectorMembers(v3);

  LuaClass<Vector4> v4("Vector4");
  v4.Constructor<float, float, float, float>()
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w)
      .Operator("__tostring", [](const Vector4& v) { return Components({v.x, v.y, v.z, v.w}); })
      .StaticProperty("one", [] { return Vector4{1, 1, 1, 1}; });
  VectorMembers(v4);
}

void RegisterRotations() {
  // Writing eulerAngles rebuilds the whole quaternion from the three angles, so earlier x, y, z
  // and w values are replaced. The casts on Euler pick one C++ overload each, since the bare name
  // would be ambiguous; scripts can then pass three numbers or one Vector3. The two __mul entries
  // are told apart by the right operand: another Quaternion, or a Vector3 to rotate.
  LuaClass<Quaternion>("Quaternion")
      .Constructor<float, float, float, float>()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::EulerAngles,
                [](Quaternion& q, const Vector3& degrees) { q = Quaternion::Euler(degrees); })
      .Method("Normalized", &Quaternion::Normalized)
      .StaticProperty("identity", [] { return Quaternion{}; })
      .StaticMethod("Euler", static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler))
      .StaticMethod("Euler", static_cast<Quaternion (*)(const Vector3&)>(&Quaternion::Euler))
      .StaticMethod("AngleAxis", &Quaternion::AngleAxis)
      .StaticMethod("Inverse", &Quaternion::Inverse)
      .StaticMethod("Slerp", &Quaternion::Slerp)
      .StaticMethod("Dot", &Quaternion::Dot)
      .StaticMethod("Angle", &Quaternion::Angle)
      .Operator("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
      .Operator("__mul", [](const Quaternion& q, const Vector3& v) { return q * v; })
      .Operator("__eq", [](const Quaternion& a, const Quaternion& b) { return a == b; })
      .Operator("__tostring", [](const Quaternion& q) { return Components({q.x, q.y, q.z, q.w}); });

  // No constructor is registered, so scripts start from identity, zero or TRS, and reach single
  // elements through Get and Set. inverse and transpose are given a getter only, as they are
  // computed from the matrix.
  LuaClass<Matrix4x4>("Matrix4x4")
      .StaticProperty("identity", [] { return Matrix4x4::Identity(); })
      .StaticProperty("zero", [] { return Matrix4x4::Zero(); })
      .StaticMethod("TRS", &Matrix4x4::TRS)
      .Property("inverse", &Matrix4x4::Inverse)
      .Property("transpose", &Matrix4x4::Transpose)
      .Method("Get", &Matrix4x4::Get)
      .Method("Set", &Matrix4x4::Set)
      .Method("GetRow", &Matrix4x4::GetRow)
      .Method("GetColumn", &Matrix4x4::GetColumn)
      .Method("MultiplyPoint", &Matrix4x4::MultiplyPoint)
      .Method("MultiplyPoint3x4", &Matrix4x4::MultiplyPoint3x4)
      .Method("MultiplyVector", &Matrix4x4::MultiplyVector)
      .Operator("__mul", [](const Matrix4x4& a, const Matrix4x4& b) { return a * b; })
      .Operator("__mul", [](const Matrix4x4& a, const Vector4& v) { return a * v; })
      .Operator("__eq", [](const Matrix4x4& a, const Matrix4x4& b) { return a == b; })
      .Operator("__tostring", [](const Matrix4x4& m) {
        std::string out;
        // The newline goes in front of each row but the first, recognized by out still being
        // empty, so the text has one row per line and no trailing break.
        for (const auto& row : m.m) out += (out.empty() ? "" : "\n") + Components({row[0], row[1], row[2], row[3]});
        return out;
      });
}

void RegisterShapes() {
  // origin is a plain field, but direction goes through a setter that normalizes: assigning (0, 0,
  // 5) stores (0, 0, 1). Registering it as a Field would let scripts store a direction of another
  // length.
  LuaClass<Ray>("Ray")
      .Constructor<Vector3, Vector3>()
      .Field("origin", &Ray::origin)
      .Property("direction", [](const Ray& r) { return r.direction; },
                [](Ray& r, const Vector3& d) { r.direction = d.Normalized(); })
      .Method("GetPoint", &Ray::GetPoint)
      .Operator("__tostring", [](const Ray& r) {
        return "Origin: " + Components({r.origin.x, r.origin.y, r.origin.z}) +
               ", Dir: " + Components({r.direction.x, r.direction.y, r.direction.z});
      });

  // Follows Ray with Vector2 in place of Vector3, including the normalizing setter; keep the two
  // alike when changing either.
  LuaClass<Ray2D>("Ray2D")
      .Constructor<Vector2, Vector2>()
      .Field("origin", &Ray2D::origin)
      .Property("direction", [](const Ray2D& r) { return r.direction; },
                [](Ray2D& r, const Vector2& d) { r.direction = d.Normalized(); })
      .Method("GetPoint", &Ray2D::GetPoint)
      .Operator("__tostring", [](const Ray2D& r) {
        return "Origin: " + Components({r.origin.x, r.origin.y}) + ", Dir: " + Components({r.direction.x, r.direction.y});
      });

  // center and size are the writable members; extents, min and max have getters only, so scripts
  // move the limits through SetMinMax, Encapsulate or the two fields. The casts select the point
  // and the box overload of Encapsulate.
  LuaClass<Bounds>("Bounds")
      .Constructor<Vector3, Vector3>()
      .Field("center", &Bounds::center)
      .Field("size", &Bounds::size)
      .Property("extents", &Bounds::Extents)
      .Property("min", &Bounds::Min)
      .Property("max", &Bounds::Max)
      .Method("SetMinMax", &Bounds::SetMinMax)
      .Method("Contains", &Bounds::Contains)
      .Method("Encapsulate", static_cast<void (Bounds::*)(const Vector3&)>(&Bounds::Encapsulate))
      .Method("Encapsulate", static_cast<void (Bounds::*)(const Bounds&)>(&Bounds::Encapsulate))
      .Method("Intersects", &Bounds::Intersects)
      .Operator("__eq", [](const Bounds& a, const Bounds& b) { return a == b; })
      .Operator("__tostring", [](const Bounds& b) {
        // Prints Extents() rather than the size field, so the second triple is not the value a
        // script assigned to size.
        return "Center: " + Components({b.center.x, b.center.y, b.center.z}) +
               ", Extents: " + Components({b.Extents().x, b.Extents().y, b.Extents().z});
      });
}

void RegisterColor() {
  // The two constructors differ in argument count; with three numbers, alpha is whatever Color's
  // own three-float constructor sets.
  LuaClass<Color>("Color")
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .Operator("__eq", [](const Color& a, const Color& b) { return a == b; })
      .Operator("__tostring", [](const Color& c) { return "RGBA" + Components({c.r, c.g, c.b, c.a}); })
      .StaticMethod("Lerp", [](const Color& a, const Color& b, float t) {
        // Holds t within 0 to 1 so the result stays between both colors: 1.5 becomes 1 and gives
        // b. With t = 0.25, red going from 0.2 to 0.6 gives 0.2 + 0.4 * 0.25 = 0.3; alpha is
        // blended the same way.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
      });
}

}  // namespace

// The groups use each other's types: a Bounds hands out Vector3 values and a Matrix4x4 multiplies
// a Vector4. Pushing a value whose class is not registered throws LuaError, so run this before
// scripts use any of them.
void RegisterMathTypesForLua() {
  RegisterVectors();
  RegisterRotations();
  RegisterShapes();
  RegisterColor();
}

}  // namespace nuvo

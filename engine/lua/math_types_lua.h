#pragma once
// Script registrations of the value types (engine/core/math): Vector2, Vector3, Vector4,
// Quaternion, Matrix4x4, Ray, Ray2D, Bounds and Color, with their operators. Values cross as
// handles owning a copy: `a + b` makes a new value, assigning a field changes that copy only.
// RegisterEngineTypesForLua calls it.

namespace nuvo {

void RegisterMathTypesForLua();

}  // namespace nuvo

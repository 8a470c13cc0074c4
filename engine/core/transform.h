#pragma once
// Where a scene object sits: a position, rotation and scale relative to its parent object's
// transform (or to the world for a root). Every object can have one: GameObject::GetTransform()
// makes it on demand. The parent chain is the GameObject chain, so re-parenting a transform
// re-parents its object. UI controls carry a RectTransform, which derives from this.

#include <cstddef>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math/matrix4x4.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector3.h"

namespace nuvo {

class Transform : public Component {
 public:
  Vector3 localPosition;
  Quaternion localRotation;
  Vector3 localScale{1, 1, 1};

  // The parent object's transform (made on demand); null for a root.
  Transform* Parent() const;
  // Moves the object under `parent` (null: to the roots of its scene). With `worldPositionStays`
  // the world position, rotation and (as far as a scale can follow a rotated parent) scale stay;
  // without it the local values stay and the object moves with its new parent.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  Matrix4x4 LocalToWorldMatrix() const;
  Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
  Vector3 Position() const;
  void SetPosition(const Vector3& world);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& world);
  // The world scale, ignoring any skew a rotated parent gives.
  Vector3 LossyScale() const;
  Vector3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
  void SetLocalEulerAngles(const Vector3& degrees) { localRotation = Quaternion::Euler(degrees); }

  Vector3 TransformPoint(const Vector3& local) const { return LocalToWorldMatrix().MultiplyPoint3x4(local); }
  Vector3 InverseTransformPoint(const Vector3& world) const { return WorldToLocalMatrix().MultiplyPoint3x4(world); }

  std::size_t ChildCount() const;
  // The transform of the child object at `index` (made on demand); throws std::out_of_range.
  Transform* GetChild(std::size_t index) const;
  // The transform of the descendant at a slash-separated path of child names ("Panel/Title"); null when none.
  Transform* Find(std::string_view path) const;

  // The transform of `object`: its own (a RectTransform on UI objects) or a new one.
  static Transform* Of(GameObject& object);
};

}  // namespace nuvo

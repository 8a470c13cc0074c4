/*
 * Stores local values only and works out world values on each call by walking up the parent chain,
 * so nothing cached can go stale when an ancestor moves. The world setters go the other way and
 * convert into the parent's space. The walk goes through Of, which adds a transform to an ancestor
 * that lacks one, so even a const read can add components.
 */
#include "engine/core/transform.h"

#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"

namespace nuvo {

Transform* Transform::Of(GameObject& object) {
  if (Transform* t = object.GetComponent<Transform>()) return t;
  return object.AddComponent<Transform>();
}

Transform* Transform::Parent() const {
  GameObject* object = GetGameObject();
  if (object == nullptr || object->Parent() == nullptr) return nullptr;
  return Of(*object->Parent());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* object = GetGameObject();
  if (object == nullptr) throw std::logic_error("the transform is not on a scene object");
  GameObject* parentObject = parent != nullptr ? parent->GetGameObject() : nullptr;
  if (parent != nullptr && parentObject == nullptr) throw std::logic_error("the new parent transform is not on a scene object");
  // Walks up from the new parent; meeting this object there would close a loop and make every
  // later walk endless. The checks come before any change, so a throw leaves the hierarchy as it
  // was.
  for (GameObject* p = parentObject; p != nullptr; p = p->Parent())
    if (p == object) throw std::invalid_argument("a transform cannot become a child of itself or of its own descendant");
  // Must be read before the object moves, because these values depend on the old parent chain.
  const Vector3 position = Position();
  const Quaternion rotation = Rotation();
  const Vector3 scale = LossyScale();
  object->SetParent(parentObject);
  if (!worldPositionStays) return;
  // From here on the setters see the new parent, so they find the local values that give the saved
  // world ones.
  SetPosition(position);
  SetRotation(rotation);
  const Vector3 parentScale = parent != nullptr ? parent->LossyScale() : Vector3{1, 1, 1};
  // A world scale of 6 under a parent scale of 2 becomes a local 3. A parent scale of 0 has no
  // inverse, so the world value is then used as the local one.
  auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
  localScale = {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)};
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
  const Transform* parent = Parent();
  // The parent's matrix stands on the left, so a point passes through the local transform first
  // and then through the ancestors.
  return parent != nullptr ? parent->LocalToWorldMatrix() * local : local;
}

Vector3 Transform::Position() const {
  const Transform* parent = Parent();
  // A local position is already in the parent's space, so this object's own rotation and scale
  // play no part.
  return parent != nullptr ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
  const Transform* parent = Parent();
  localPosition = parent != nullptr ? parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
  const Transform* parent = Parent();
  // Normalized at each level so that rounding errors don't build up along a deep chain.
  return parent != nullptr ? (parent->Rotation() * localRotation).Normalized() : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
  const Transform* parent = Parent();
  // Undoes the product in Rotation: the parent is the left factor there, so its inverse must be on
  // the left here.
  localRotation = parent != nullptr ? (Quaternion::Inverse(parent->Rotation()) * world).Normalized() : world;
}

Vector3 Transform::LossyScale() const {
  const Transform* parent = Parent();
  // Multiplies axis by axis: a parent x of 2 and a local x of 3 give 6.
  return parent != nullptr ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

std::size_t Transform::ChildCount() const {
  const GameObject* object = GetGameObject();
  return object != nullptr ? object->ChildCount() : 0;
}

Transform* Transform::GetChild(std::size_t index) const {
  const GameObject* object = GetGameObject();
  // A transform without an object throws as well, and the message then reports 0 children.
  if (object == nullptr || index >= object->ChildCount())
    throw std::out_of_range("child index " + std::to_string(index) + " out of range (the transform has " +
                            std::to_string(ChildCount()) + " children)");
  return Of(*object->Child(index));
}

Transform* Transform::Find(std::string_view path) const {
  const GameObject* object = GetGameObject();
  GameObject* found = object != nullptr ? object->FindDescendant(path) : nullptr;
  return found != nullptr ? Of(*found) : nullptr;
}

}  // namespace nuvo

#pragma once
// A scene object: owns its components and its child objects; active or not; lives in a scene.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace nuvo {

class Scene;
class Transform;

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;

  // A new active object: a root of the active scene, or a child of `parent`.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // The first active object of the loaded scenes with this name, or the object at a
  // slash-separated path from a root ("Canvas/Panel/Button"); null when none.
  static GameObject* Find(std::string_view nameOrPath);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // The object's transform: its own (a RectTransform on UI objects), made on demand.
  Transform* GetTransform();

  GameObject* Parent() const { return parent_; }
  // Moves the object under `parent`, or to the roots of its scene when null.
  void SetParent(GameObject* parent);
  std::size_t ChildCount() const { return children_.size(); }
  GameObject* Child(std::size_t index) const { return children_.at(index).get(); }
  // Adds an object built elsewhere as the last child; the caller runs the callbacks (RefreshTree).
  void AdoptChild(std::unique_ptr<GameObject> child);
  // A direct child by name, active or not.
  GameObject* FindChild(std::string_view name) const;
  // A descendant by slash-separated path of child names ("Panel/Title").
  GameObject* FindDescendant(std::string_view path) const;
  // "Root/Panel/Title".
  std::string Path() const;

  void SetActive(bool active);
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;

  Scene* GetScene() const;
  bool DestroyPending() const { return destroyPending_; }
  void RequestDestroy() override;

 private:
  friend class Scene;
  friend class ComponentDispatcher;

  // Removes this object from its parent or scene, which deletes it.
  void DeleteFromOwner();
  void DeleteComponent(Component* component);
  std::unique_ptr<GameObject> ReleaseFromOwner();

  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // for roots; children ask their root
  bool activeSelf_ = true;
  bool destroyPending_ = false;
};

// Marks a root object (or the root above it) to survive scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace nuvo

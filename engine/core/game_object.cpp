/*
 * Builds and changes a tree in which an object is owned by its parent or, as a root, by its scene.
 * A move takes the owning pointer out with ReleaseFromOwner and hands it to the new owner. Adding
 * a component, re-parenting and switching activity all finish by telling the ComponentDispatcher,
 * once the tree is already in its new shape. RequestDestroy merely queues the object there.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/component_dispatcher.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

namespace nuvo {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
  // Children first, then components, each told nothing more: callbacks ran in TearDown.
  children_.clear();
  components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  auto object = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = object.get();
  if (parent != nullptr) {
    object->parent_ = parent;
    parent->children_.push_back(std::move(object));
  } else {
    SceneManager::Get().ActiveScene().AddRoot(std::move(object));
  }
  return raw;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  return SceneManager::Get().FindObject(nameOrPath);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  // Attach may run Awake at once, so the owner is set and the component listed before it.
  ComponentDispatcher::Get().Attach(*raw);
  return raw;
}

Transform* GameObject::GetTransform() { return Transform::Of(*this); }

void GameObject::SetParent(GameObject* parent) {
  if (parent == parent_ && (parent != nullptr || scene_ != nullptr)) return;
  for (GameObject* p = parent; p != nullptr; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before the release, which clears parent_: afterwards the walk to the root would stop at
  // this object.
  Scene* scene = GetScene();
  std::unique_ptr<GameObject> self = ReleaseFromOwner();
  // An object with neither parent nor scene has no owner to take it from, so it stays where it is.
  if (!self) return;
  if (parent != nullptr) {
    parent_ = parent;
    parent->children_.push_back(std::move(self));
  } else {
    (scene != nullptr ? *scene : SceneManager::Get().ActiveScene()).AddRoot(std::move(self));
  }
  // The new ancestors may be active where the old ones were not, or the reverse.
  ComponentDispatcher::Get().RefreshTree(*this);
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (const auto& child : children_)
    if (child->Name() == name) return child.get();
  return nullptr;
}

GameObject* GameObject::FindDescendant(std::string_view path) const {
  const GameObject* current = this;
  // "Panel//Title" finds Panel, skips the empty part, then finds Title under it. An empty path
  // gives this object itself, and a missing child ends the loop with null.
  while (!path.empty() && current != nullptr) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    current = current->FindChild(part);
  }
  return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
  return parent_ != nullptr ? parent_->Path() + "/" + Name() : Name();
}

void GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  // Only a root carries its scene; GetScene finds it by walking up.
  child->scene_ = nullptr;
  children_.push_back(std::move(child));
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ComponentDispatcher::Get().RefreshTree(*this);
}

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

Scene* GameObject::GetScene() const {
  const GameObject* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  // Null while the tree has not been added to a scene.
  return root->scene_;
}

void GameObject::RequestDestroy() { ComponentDispatcher::Get().QueueDestroy(*this); }

std::unique_ptr<GameObject> GameObject::ReleaseFromOwner() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    if (it == siblings.end()) return nullptr;
    // Ownership moves out first, so the erase drops an emptied slot and the object lives on.
    std::unique_ptr<GameObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
  }
  if (scene_ != nullptr) return scene_->ReleaseRoot(this);
  return nullptr;
}

void GameObject::DeleteFromOwner() { ReleaseFromOwner().reset(); }

void GameObject::DeleteComponent(Component* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return;
  // Held until the function returns, so the component's destructor runs when the list no longer
  // contains it.
  std::unique_ptr<Component> doomed = std::move(*it);
  components_.erase(it);
}

void DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  GameObject* root = object;
  while (root->Parent() != nullptr) root = root->Parent();
  Scene* scene = root->GetScene();
  Scene& persistent = SceneManager::Get().PersistentScene();
  if (scene == nullptr || scene == &persistent) return;
  persistent.AddRoot(scene->ReleaseRoot(root));
}

}  // namespace nuvo

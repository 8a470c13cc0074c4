/*
 * Owns a scene's root objects through unique_ptr: AddRoot takes ownership, ReleaseRoot hands it
 * back, and DestroyAll ends whatever is left. The destructor runs DestroyAll too, so a scene
 * dropped without an explicit call still gets its callbacks, and a second call finds no roots.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/component_dispatcher.h"

namespace nuvo {

Scene::Scene(std::string name) : name_(std::move(name)) {
  static std::uint64_t next = 1;
  // Serials start at 1, which leaves 0 free for a SceneHandle that names no scene.
  serial_ = next++;
}

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::FindRoot(std::string_view name) const {
  for (const auto& root : roots_)
    if (root->Name() == name) return root.get();
  return nullptr;
}

GameObject* Scene::AddRoot(std::unique_ptr<GameObject> object) {
  if (!object) return nullptr;
  object->scene_ = this;
  object->parent_ = nullptr;
  roots_.push_back(std::move(object));
  return roots_.back().get();
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* object) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [object](const auto& r) { return r.get() == object; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<GameObject> released = std::move(*it);
  roots_.erase(it);
  released->scene_ = nullptr;
  return released;
}

void Scene::DestroyAll() {
  // Callbacks first for every root, then deletion, so OnDestroy may still look at siblings.
  std::vector<Ref<GameObject>> roots;
  // A separate list, since a callback may add or remove roots while the loop runs and so
  // invalidate iterators into roots_.
  for (const auto& root : roots_) roots.emplace_back(root.get());
  for (auto& root : roots)
    if (root) ComponentDispatcher::Get().TearDown(*root);
  roots_.clear();
}

}  // namespace nuvo

/*
 * Resolves a stored serial to a live scene by scanning the manager's loaded scenes on each query,
 * so no result outlives the call that asked. IsLoaded and RootObjects both rest on Find.
 */
#include "engine/core/scene_handle.h"

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

namespace nuvo {

SceneHandle::SceneHandle(const Scene& scene) : name_(scene.Name()), serial_(scene.Serial()) {}

Scene* SceneHandle::Find() const {
  if (serial_ == 0) return nullptr;
  for (Scene* scene : SceneManager::Get().LoadedScenes())
    if (scene->Serial() == serial_) return scene;
  return nullptr;
}

bool SceneHandle::IsLoaded() const { return Find() != nullptr; }

// Roots already waiting for destruction are left out, so the list can be shorter than the scene's
// RootCount.
std::vector<GameObject*> SceneHandle::RootObjects() const {
  std::vector<GameObject*> out;
  if (const Scene* scene = Find())
    for (std::size_t i = 0; i < scene->RootCount(); ++i)
      if (!scene->Root(i)->DestroyPending()) out.push_back(scene->Root(i));
  return out;
}

}  // namespace nuvo

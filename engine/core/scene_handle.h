#pragma once
// What scripts hold of a scene (script name `Scene`): a value naming one loaded scene. Scenes are
// replaced whole on a scene load, so the handle never points into one: it finds its scene again
// by the scene's serial number, and reads as unloaded once that scene is gone.

#include <cstdint>
#include <string>
#include <vector>

namespace nuvo {

class GameObject;
class Scene;

class SceneHandle {
 public:
  SceneHandle() = default;
  explicit SceneHandle(const Scene& scene);

  // The scene's name, also after it was unloaded.
  const std::string& Name() const { return name_; }
  bool IsLoaded() const;
  // The scene's root objects; empty once unloaded.
  std::vector<GameObject*> RootObjects() const;
  bool operator==(const SceneHandle& other) const { return serial_ == other.serial_; }

 private:
  Scene* Find() const;

  std::string name_;
  std::uint64_t serial_ = 0;  // 0: no scene
};

}  // namespace nuvo

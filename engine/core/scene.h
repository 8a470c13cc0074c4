#pragma once
// A loaded scene: a name and its root objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"

namespace nuvo {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();

  const std::string& Name() const { return name_; }
  // Unique in the process (never reused), so a scene loaded again is a new scene.
  std::uint64_t Serial() const { return serial_; }
  std::size_t RootCount() const { return roots_.size(); }
  GameObject* Root(std::size_t index) const { return roots_.at(index).get(); }
  GameObject* FindRoot(std::string_view name) const;

  GameObject* AddRoot(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> ReleaseRoot(GameObject* object);
  // OnDisable/OnDestroy of everything, then deletion.
  void DestroyAll();

 private:
  std::string name_;
  std::uint64_t serial_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace nuvo

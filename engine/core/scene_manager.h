#pragma once
// The loaded scenes: loading by name in place of the loaded ones, the scene of survivors, finding objects.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene.h"

namespace nuvo {

class SceneManager {
 public:
  static SceneManager& Get();

  // Gives a scene document (JSON text) by scene name, or nothing when there is no such scene.
  using SceneSource = std::function<std::optional<std::string>(const std::string& name)>;
  void SetSceneSource(SceneSource source) { source_ = std::move(source); }
  // Reads "<folder>/<name>.scene.json".
  void SetSceneFolder(const std::string& folder);

  // Loads the scene at the end of this frame in place of the loaded scenes; objects marked to
  // survive scene loads stay. An unknown scene logs an error and changes nothing.
  void LoadScene(const std::string& name);
  // Loads it now (the first scene, tests). False when the scene is unknown or malformed.
  bool LoadSceneNow(const std::string& name);
  // Frame step 11.
  void ProcessPendingLoad();
  bool HasPendingLoad() const { return pending_.has_value(); }

  Scene& ActiveScene();
  Scene& PersistentScene();
  // Every loaded scene, the survivors' scene last.
  std::vector<Scene*> LoadedScenes();
  // Called after each scene load with the scene's name.
  int AddSceneLoadedListener(std::function<void(const std::string&)> listener);
  void RemoveSceneLoadedListener(int id);

  GameObject* FindObject(std::string_view nameOrPath);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) {
    for (Scene* scene : LoadedScenes())
      for (std::size_t i = 0; i < scene->RootCount(); ++i)
        if (T* t = scene->Root(i)->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* scene : LoadedScenes())
      for (std::size_t i = 0; i < scene->RootCount(); ++i)
        scene->Root(i)->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  void BroadcastPause(bool paused);
  // Destroys every scene, survivors included (end of run, tests).
  void Reset();

 private:
  SceneManager();
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::optional<std::string> pending_;
  SceneSource source_;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace nuvo

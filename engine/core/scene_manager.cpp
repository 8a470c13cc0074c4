/*
 * Holds at most one active scene and one persistent scene, and swaps the active one when a load
 * succeeds. A load runs from source text through parsing and building to tearing down the old
 * scene, activating the new one and telling the listeners; the steps that can report failure come
 * before the teardown. LoadScene only notes a name, which ProcessPendingLoad later passes to
 * LoadSceneNow. Both scenes are created on first use.
 */
#include "engine/core/scene_manager.h"

#include <fstream>
#include <sstream>

#include "engine/core/component_dispatcher.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_loader.h"

namespace nuvo {

// The dispatcher and the scheduler are made first so that they outlive the scenes at exit:
// objects still alive then detach from both while they are deleted.
SceneManager::SceneManager() {
  ComponentDispatcher::Get();
  RoutineScheduler::Get();
}

SceneManager& SceneManager::Get() {
  static SceneManager manager;
  return manager;
}

void SceneManager::SetSceneFolder(const std::string& folder) {
  // The folder is captured by value, as the function outlives this call. A file that can't be
  // opened reads as an unknown scene.
  source_ = [folder](const std::string& name) -> std::optional<std::string> {
    std::ifstream in(folder + "/" + name + ".scene.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
}

// A second request before the pending one is processed replaces it, so the last name wins.
void SceneManager::LoadScene(const std::string& name) { pending_ = name; }

bool SceneManager::LoadSceneNow(const std::string& name) {
  std::optional<std::string> text = source_ ? source_(name) : std::nullopt;
  if (!text) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it is not in the built-in scenes");
    return false;
  }
  // The final `false` turns parse exceptions off; bad text gives a discarded value instead, tested
  // next.
  const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded()) {
    Log::Error("Scene '" + name + "' couldn't be loaded: its document is not valid JSON");
    return false;
  }
  // Build the new objects aside first, so a malformed document leaves the loaded scenes alone.
  std::string error;
  std::optional<SceneLoader::Roots> roots = SceneLoader::BuildScene(document, error);
  if (!roots) {
    Log::Error("Scene '" + name + "' couldn't be loaded: " + error);
    return false;
  }
  if (active_) {
    // With active_ emptied first, lookups made by teardown callbacks no longer see the old scene.
    // A callback that asks for ActiveScene gets a new "Untitled" one, which the assignment below
    // replaces.
    std::unique_ptr<Scene> old = std::move(active_);
    old->DestroyAll();
  }
  active_ = std::make_unique<Scene>(name);
  SceneLoader::Activate(std::move(*roots), *active_);
  // Iterates over a copy, so a listener may add or remove listeners. One removed during the round
  // is still called in it, and one added waits for the next load.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(name);
  return true;
}

void SceneManager::ProcessPendingLoad() {
  if (!pending_) return;
  const std::string name = std::move(*pending_);
  // Cleared before loading, so that a LoadScene call made by a callback during the load survives
  // as the next request.
  pending_.reset();
  LoadSceneNow(name);
}

Scene& SceneManager::ActiveScene() {
  if (!active_) active_ = std::make_unique<Scene>("Untitled");
  return *active_;
}

Scene& SceneManager::PersistentScene() {
  if (!persistent_) persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  return *persistent_;
}

// Lists only scenes that exist and creates none. The order also makes searches prefer the active
// scene over the persistent one.
std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> scenes;
  if (active_) scenes.push_back(active_.get());
  if (persistent_) scenes.push_back(persistent_.get());
  return scenes;
}

int SceneManager::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// A name with a slash is a path from a root: "Canvas/Panel/Title" takes the root "Canvas" and
// looks up "Panel/Title" below it. If that object is missing or inactive, the search goes on to
// the next root of the same name.
GameObject* SceneManager::FindObject(std::string_view nameOrPath) {
  const auto slash = nameOrPath.find('/');
  for (Scene* scene : LoadedScenes()) {
    for (std::size_t i = 0; i < scene->RootCount(); ++i) {
      GameObject* root = scene->Root(i);
      if (slash != std::string_view::npos) {
        if (root->Name() != nameOrPath.substr(0, slash)) continue;
        GameObject* found = root->FindDescendant(nameOrPath.substr(slash + 1));
        if (found != nullptr && found->ActiveInHierarchy()) return found;
        continue;
      }
      // Breadth-first over active objects.
      std::vector<GameObject*> queue{root};
      // Runs by index because the queue grows inside the loop, which would invalidate iterators.
      // Each root's tree is finished before the next root's begins.
      for (std::size_t q = 0; q < queue.size(); ++q) {
        GameObject* o = queue[q];
        // The children are not queued either, so a whole inactive subtree is skipped.
        if (!o->ActiveSelf()) continue;
        if (o->Name() == nameOrPath) return o;
        for (std::size_t c = 0; c < o->ChildCount(); ++c) queue.push_back(o->Child(c));
      }
    }
  }
  return nullptr;
}

void SceneManager::BroadcastPause(bool paused) { ComponentDispatcher::Get().BroadcastPause(paused); }

void SceneManager::Reset() {
  pending_.reset();
  // Teardown runs while both pointers are still set, so callbacks can reach the scenes. The scene
  // source and the listeners are kept.
  if (active_) active_->DestroyAll();
  if (persistent_) persistent_->DestroyAll();
  active_.reset();
  persistent_.reset();
}

}  // namespace nuvo

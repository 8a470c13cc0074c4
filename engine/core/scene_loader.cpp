/*
 * Turns JSON into object trees in two passes. Build creates the objects and components and notes
 * which JSON belongs to which component; ApplyFields then runs the field readers, when every
 * object exists and a reference can point forward in the document. Both passes run while awakening
 * is suspended, and RefreshTree follows once the trees are attached to a scene or parent. Failures
 * come back as text in `error`, and the unique_ptrs free the partly built trees.
 */
#include "engine/core/scene_loader.h"

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/component_types.h"
#include "engine/core/ref.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

namespace nuvo {
namespace {

using nlohmann::json;

// One component whose fields are still to be read. All three pointers are borrowed: the JSON node
// lives in the caller's document, which must outlive the Builder.
struct PendingFields {
  Component* component;
  const ComponentTypes::Entry* type;
  const json* fields;
};

// Serves one document: the recorded components and roots_ build up over its Build calls. It passes
// itself to the field readers as the resolver of references.
class Builder final : public ObjectResolver {
 public:
  std::unique_ptr<GameObject> Build(const json& node, std::string& error) {
    if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) {
      error = "an object has no \"name\" text";
      return nullptr;
    }
    auto object = std::make_unique<GameObject>(node["name"].get<std::string>());
    // A missing key keeps the object's default, while a value that is not a boolean makes it
    // inactive.
    if (node.contains("active")) object->SetActive(node["active"].is_boolean() && node["active"].get<bool>());
    if (node.contains("components")) {
      if (!node["components"].is_array()) {
        error = "\"components\" of '" + object->Name() + "' is not a list";
        return nullptr;
      }
      for (const json& c : node["components"]) {
        const std::string type = c.is_object() && c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "";
        const ComponentTypes::Entry* entry = ComponentTypes::Find(type);
        if (entry == nullptr) {
          error = "unknown component type '" + type + "' on '" + object->Name() + "'";
          return nullptr;
        }
        Component* component = object->AddComponent(entry->factory());
        if (c.contains("enabled") && c["enabled"].is_boolean())
          if (auto* b = dynamic_cast<Behaviour*>(component)) b->SetEnabled(c["enabled"].get<bool>());
        // Recorded before the children are built, so a parent's fields are applied ahead of its
        // children's.
        pending_.push_back({component, entry, &c});
      }
    }
    if (node.contains("children")) {
      if (!node["children"].is_array()) {
        error = "\"children\" of '" + object->Name() + "' is not a list";
        return nullptr;
      }
      for (const json& childNode : node["children"]) {
        std::unique_ptr<GameObject> child = Build(childNode, error);
        // The failure passes up through each level, and the objects built so far are freed on the
        // way. pending_ then still points at freed components, so ApplyFields must not follow a
        // failed Build.
        if (!child) return nullptr;
        object->AdoptChild(std::move(child));
      }
    }
    return object;
  }

  // A reader that throws doesn't stop the others; the first message is the one kept. Callers take
  // a non-empty `error` as failure, so it must be empty on entry.
  void ApplyFields(std::string& error) {
    for (const PendingFields& p : pending_) {
      if (!p.type->reader) continue;
      try {
        p.type->reader(*p.component, *p.fields, *this);
      } catch (const std::exception& e) {
        if (error.empty()) error = std::string("bad field value: ") + e.what();
      }
    }
  }

  // Example for a scene: "Root/Child" splits at index 4, the root named "Root" is picked, and
  // "Child" is looked up below it. The first root with a matching name decides, even when the rest
  // of the path leads nowhere. Null means no reference or no such object.
  GameObject* Resolve(const json& reference) const override {
    if (!reference.is_object() || !reference.contains("$ref") || !reference["$ref"].is_string()) return nullptr;
    const std::string path = reference["$ref"].get<std::string>();
    for (GameObject* root : roots_) {
      // A prefab has a single root whose name is not part of the path, so the first pass of the
      // loop answers.
      if (prefab_) return path.empty() ? root : root->FindDescendant(path);
      const auto slash = path.find('/');
      if (root->Name() != path.substr(0, slash)) continue;
      return slash == std::string::npos ? root : root->FindDescendant(path.substr(slash + 1));
    }
    return nullptr;
  }

  // Borrowed pointers to the finished roots. They must be filled in before ApplyFields, because
  // Resolve searches nothing else.
  std::vector<GameObject*> roots_;
  bool prefab_ = false;

 private:
  std::vector<PendingFields> pending_;
};

// Awake/OnEnable are held back while the tree is built, then run for the whole tree.
struct AwakeSuspension {
  // Tied to a scope so that awakening resumes on the early error returns as well.
  AwakeSuspension() { ComponentDispatcher::Get().SuspendAwake(); }
  ~AwakeSuspension() { ComponentDispatcher::Get().ResumeAwake(); }
};

}  // namespace

std::optional<SceneLoader::Roots> SceneLoader::BuildScene(const json& document, std::string& error) {
  if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
    error = "the scene document has no \"objects\" list";
    return std::nullopt;
  }
  Builder builder;
  Roots built;
  AwakeSuspension suspension;
  for (const json& node : document["objects"]) {
    auto object = builder.Build(node, error);
    if (!object) return std::nullopt;
    // The raw pointer stays valid after the move below, since only the ownership changes hands.
    builder.roots_.push_back(object.get());
    built.push_back(std::move(object));
  }
  builder.ApplyFields(error);
  if (!error.empty()) return std::nullopt;
  return built;
}

void SceneLoader::Activate(Roots roots, Scene& scene) {
  std::vector<Ref<GameObject>> added;
  // All roots join the scene before the first RefreshTree, so a callback in one tree can already
  // find objects in the others.
  for (auto& object : roots) added.emplace_back(scene.AddRoot(std::move(object)));
  for (auto& root : added)
    if (root) ComponentDispatcher::Get().RefreshTree(*root);
}

bool SceneLoader::InstantiateScene(const json& document, Scene& scene, std::string& error) {
  std::optional<Roots> roots = BuildScene(document, error);
  if (!roots) return false;
  Activate(std::move(*roots), scene);
  return true;
}

GameObject* SceneLoader::InstantiatePrefab(const json& document, GameObject* parent, std::string& error) {
  Builder builder;
  builder.prefab_ = true;
  std::unique_ptr<GameObject> object;
  {
    AwakeSuspension suspension;
    object = builder.Build(document, error);
    if (!object) return nullptr;
    builder.roots_.push_back(object.get());
    builder.ApplyFields(error);
    if (!error.empty()) return nullptr;
  }
  // Kept because `object` is empty after the move into the parent or scene. Attaching comes before
  // RefreshTree, so callbacks see the tree in its final place.
  GameObject* raw = object.get();
  if (parent != nullptr) {
    parent->AdoptChild(std::move(object));
  } else {
    SceneManager::Get().ActiveScene().AddRoot(std::move(object));
  }
  ComponentDispatcher::Get().RefreshTree(*raw);
  return raw;
}

}  // namespace nuvo

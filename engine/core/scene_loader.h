#pragma once
// Builds scene objects from scene and prefab documents (JSON): objects, their components and fields.
//
// A scene document: {"name": "Launch", "objects": [OBJECT, ...]}
// OBJECT: {"name": "...", "active": true, "components": [{"type": "Slider", "enabled": true, FIELDS...}],
//          "children": [OBJECT, ...]}
// A field may refer to another object of the document by path: {"$ref": "Root/Child"} (scene) or
// {"$ref": "Child"} relative to the prefab's root ("" is the root itself).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nuvo {

class GameObject;
class Scene;


class SceneLoader {
 public:
  using Roots = std::vector<std::unique_ptr<GameObject>>;
  // Builds the document's objects with their fields set, not yet in a scene and not yet awoken;
  // on failure gives nothing and sets `error`. Activate hands them to a scene and runs Awake/OnEnable.
  static std::optional<Roots> BuildScene(const nlohmann::json& document, std::string& error);
  static void Activate(Roots roots, Scene& scene);
  // Adds the document's objects to the scene; on failure adds nothing and sets `error`.
  static bool InstantiateScene(const nlohmann::json& document, Scene& scene, std::string& error);
  // One object tree, under `parent` or as a root of the active scene; null and `error` on failure.
  static GameObject* InstantiatePrefab(const nlohmann::json& document, GameObject* parent, std::string& error);
};

}  // namespace nuvo

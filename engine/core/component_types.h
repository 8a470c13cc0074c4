#pragma once
// Registry of component types that scene and prefab documents can name: a factory and a field reader each.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"

namespace nuvo {

class GameObject;

// Resolves an object reference of a document ({"$ref": "Child/Path"}) against the tree being built.
class ObjectResolver {
 public:
  virtual ~ObjectResolver() = default;
  virtual GameObject* Resolve(const nlohmann::json& reference) const = 0;
};

class ComponentTypes {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // Sets the component's fields from the document's values (every key but "type" and "enabled").
  using FieldReader = std::function<void(Component&, const nlohmann::json& fields, const ObjectResolver&)>;

  struct Entry {
    Factory factory;
    FieldReader reader;
  };

  static void Register(const std::string& typeName, Factory factory, FieldReader reader = {});
  template <class T>
  static void Register(const std::string& typeName, std::function<void(T&, const nlohmann::json&, const ObjectResolver&)> reader = {}) {
    Register(
        typeName, [] { return std::make_unique<T>(); },
        reader ? FieldReader([reader](Component& c, const nlohmann::json& f, const ObjectResolver& r) {
          reader(static_cast<T&>(c), f, r);
        })
               : FieldReader{});
  }
  static const Entry* Find(const std::string& typeName);
};

}  // namespace nuvo

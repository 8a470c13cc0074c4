/*
 * Turns a component's scene-document JSON into configured C++ objects. Registration pairs each
 * type name with its class, and for LuaBehaviour also with a reader that checks a field's shape
 * before copying it. The reader only fills the component's public fields; they reach Lua later,
 * when Awake copies them into the instance environment.
 */
#include "luahost/luahost_component_types.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/component_types.h"
#include "engine/core/game_object.h"
#include "luahost/coroutine_runner.h"
#include "luahost/lua_behaviour.h"

namespace {

using nlohmann::json;

// The records of an injection array; a field that is not a list of records is refused, so that a
// slip in the scene data shows when the scene loads instead of as a missing value in a script.
const json* Records(const json& fields, const char* key) {
  // A missing key gives null, which callers take as no records; a key that is present but null is
  // no array and throws.
  if (!fields.contains(key)) return nullptr;
  const json& list = fields[key];
  if (!list.is_array()) throw std::runtime_error(std::string("LuaBehaviour.") + key + " is not a list");
  // The whole list is checked before it is returned, so callers can read "name" without testing it
  // again.
  for (const json& record : list)
    if (!record.is_object() || !record.contains("name") || !record["name"].is_string())
      throw std::runtime_error(std::string("LuaBehaviour.") + key + " holds a record without a text \"name\"");
  return &list;
}

// Gives the start of an error message, such as LuaBehaviour.InjectFloats 'speed'. The record must
// have passed Records, since its name is read unchecked.
std::string Where(const char* key, const json& record) {
  return std::string("LuaBehaviour.") + key + " '" + record["name"].get<std::string>() + "'";
}

// Appends to the component's lists as it goes, so a throw partway leaves the earlier entries in
// place.
void ReadLuaBehaviour(LuaBehaviour& behaviour, const json& fields, const nuvo::ObjectResolver& resolver) {
  if (fields.contains("luaScriptPath")) {
    if (!fields["luaScriptPath"].is_string()) throw std::runtime_error("LuaBehaviour.luaScriptPath is not a text");
    behaviour.luaScriptPath = fields["luaScriptPath"].get<std::string>();
  }
  if (const json* list = Records(fields, "injections")) {
    for (const json& record : *list) {
      Injection injection{record["name"].get<std::string>(), {}};
      // A missing "value" and an explicit null are treated alike: the reference stays empty and
      // the script sees nil under that name.
      const json value = record.value("value", json());
      if (!value.is_null()) {
        nuvo::GameObject* object = resolver.Resolve(value);
        if (object == nullptr)
          throw std::runtime_error(Where("injections", record) + " refers to " + value.dump() +
                                   ", which is no object of the document (use {\"$ref\": \"path\"} or null)");
        injection.value = nuvo::Ref<nuvo::GameObject>(object);
      }
      behaviour.injections.push_back(std::move(injection));
    }
  }
  if (const json* list = Records(fields, "InjectStrings")) {
    for (const json& record : *list) {
      if (!record.contains("value") || !record["value"].is_string())
        throw std::runtime_error(Where("InjectStrings", record) + " has no text \"value\"");
      behaviour.InjectStrings.push_back({record["name"].get<std::string>(), record["value"].get<std::string>()});
    }
  }
  if (const json* list = Records(fields, "InjectFloats")) {
    for (const json& record : *list) {
      // Integers pass as well as fractions: 3 is stored as 3.0f.
      if (!record.contains("value") || !record["value"].is_number())
        throw std::runtime_error(Where("InjectFloats", record) + " has no number \"value\"");
      behaviour.InjectFloats.push_back({record["name"].get<std::string>(), record["value"].get<float>()});
    }
  }
}

}  // namespace

void RegisterLuaHostComponentTypes() {
  nuvo::ComponentTypes::Register<LuaBehaviour>("LuaBehaviour", ReadLuaBehaviour);
  nuvo::ComponentTypes::Register<Coroutine_Runner>("Coroutine_Runner");
}

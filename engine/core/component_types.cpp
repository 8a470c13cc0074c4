/*
 * Keeps one process-wide map from type name to factory and field reader, filled by Register and
 * searched by Find.
 */
#include "engine/core/component_types.h"

#include <unordered_map>

namespace nuvo {
namespace {
std::unordered_map<std::string, ComponentTypes::Entry>& Entries() {
  static std::unordered_map<std::string, ComponentTypes::Entry> entries;
  return entries;
}
}  // namespace

void ComponentTypes::Register(const std::string& typeName, Factory factory, FieldReader reader) {
  // A repeated name overwrites its entry in place, so pointers from Find see the new one.
  Entries()[typeName] = Entry{std::move(factory), std::move(reader)};
}

const ComponentTypes::Entry* ComponentTypes::Find(const std::string& typeName) {
  const auto it = Entries().find(typeName);
  return it == Entries().end() ? nullptr : &it->second;
}

}  // namespace nuvo

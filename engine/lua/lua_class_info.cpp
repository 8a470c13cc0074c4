/*
 * Keeps the process-wide lists of host classes and enumerations that scripts can reach, and builds
 * the names used in error messages. LuaClass fills in the entries that AddClass hands out, and
 * each LuaCore installs all of them as it opens, then attaches itself. From then until the last
 * core detaches, a new entry is refused with std::logic_error.
 */
#include "engine/lua/lua_class_info.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "engine/lua/lua_core.h"

namespace nuvo::lua_detail {

const lua_Integer* EnumInfo::Find(std::string_view name) const {
  // The result points into `members`, so it is good only until that vector next changes. If a name
  // occurs twice, the first entry wins.
  for (const auto& member : members)
    if (member.first == name) return &member.second;
  return nullptr;
}

bool EnumInfo::Has(lua_Integer value) const {
  return std::any_of(members.begin(), members.end(), [value](const auto& m) { return m.second == value; });
}

LuaRegistry& LuaRegistry::Instance() {
  static LuaRegistry registry;
  return registry;
}

ClassInfo& LuaRegistry::AddClass(std::string_view qualifiedName, std::type_index type) {
  // A known type under its old name gets its existing entry back, which lets a registration be
  // reopened. This path returns before the open-environment check below.
  if (auto it = byType_.find(type); it != byType_.end()) {
    if (it->second->qualifiedName != qualifiedName)
      throw std::logic_error("host class already registered for scripts as " + it->second->qualifiedName +
                             ", not " + std::string(qualifiedName));
    return *it->second;
  }
  if (qualifiedName.empty()) throw std::logic_error("a host class needs a name for scripts");
  if (byName_.find(qualifiedName) != byName_.end())
    throw std::logic_error(std::string(qualifiedName) + " is already registered for another host class");
  RequireNoOpenEnvironment(qualifiedName);
  auto info = std::make_unique<ClassInfo>();
  // The id equals the entry's position in `classes_`: the third class gets 2. Each LuaCore indexes
  // its own class slots by it, so entries must not be removed or reordered.
  info->id = static_cast<int>(classes_.size());
  info->qualifiedName = std::string(qualifiedName);
  info->type = type;
  info->constructorInfo.owner = info.get();
  info->constructorInfo.isStatic = true;
  // The entry lives on the heap, so this pointer stays valid when `classes_` grows and moves its
  // owners.
  ClassInfo* raw = info.get();
  classes_.push_back(std::move(info));
  byType_.emplace(type, raw);
  byName_.emplace(raw->qualifiedName, raw);
  return *raw;
}

EnumInfo& LuaRegistry::AddEnum(std::string_view qualifiedName, std::type_index type) {
  for (auto& e : enums_) {
    if (e->type == type) {
      if (e->qualifiedName != qualifiedName)
        throw std::logic_error("enumeration already registered for scripts as " + e->qualifiedName);
      return *e;
    }
    if (e->qualifiedName == qualifiedName)
      throw std::logic_error(std::string(qualifiedName) + " is already registered for another enumeration");
  }
  RequireNoOpenEnvironment(qualifiedName);
  auto info = std::make_unique<EnumInfo>();
  info->qualifiedName = std::string(qualifiedName);
  info->type = type;
  enums_.push_back(std::move(info));
  return *enums_.back();
}

const ClassInfo* LuaRegistry::FindClass(std::type_index type) const {
  auto it = byType_.find(type);
  return it != byType_.end() ? it->second : nullptr;
}

const ClassInfo* LuaRegistry::FindClass(std::string_view qualifiedName) const {
  auto it = byName_.find(qualifiedName);
  return it != byName_.end() ? it->second : nullptr;
}

void LuaRegistry::RequireNoOpenEnvironment(std::string_view what) const {
  if (cores_.empty()) return;
  throw std::logic_error("script registration of " + std::string(what) +
                         " while a Lua environment is open: register every class before the first environment opens");
}

void LuaRegistry::Attach(LuaCore* core) { cores_.push_back(core); }

void LuaRegistry::Detach(LuaCore* core) { std::erase(cores_, core); }

std::string UnregisteredName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  // The demangler allocates its result with malloc, so it is freed here, after the copy into
  // `name`; freeing null does nothing.
  std::free(demangled);
  return "unregistered host type " + name;
}

std::string MemberName(const MethodInfo& method) {
  // A class's `constructorInfo` has no name, so construction errors show the class name alone,
  // without a trailing dot.
  if (method.name.empty()) return method.owner->qualifiedName;
  return method.owner->qualifiedName + "." + method.name;
}

std::string MemberName(const PropertyInfo& property) { return property.owner->qualifiedName + "." + property.name; }

}  // namespace nuvo::lua_detail

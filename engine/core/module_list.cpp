#include "engine/core/module_list.h"

#include <set>
#include <string>
#include <utility>

namespace nuvo {
namespace {

constexpr ModuleLevel kLevels[] = {ModuleLevel::Core, ModuleLevel::Scene, ModuleLevel::Host};

// The modules whose script classes this process has registered.
std::set<std::string>& ScriptTypesRegistered() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

ModuleList::ModuleList(std::initializer_list<Module> modules) : modules_(modules) {}

ModuleList::ModuleList(std::vector<Module> modules) : modules_(std::move(modules)) {}

void ModuleList::RegisterDocumentTypes() const {
  for (ModuleLevel level : kLevels)
    for (const Module& module : modules_)
      if (module.level == level && module.documentTypes) module.documentTypes();
}

void ModuleList::RegisterScriptTypes() const {
  for (ModuleLevel level : kLevels) {
    for (const Module& module : modules_) {
      if (module.level != level || !module.scriptTypes) continue;
      // Recorded first: a module's registration that fails part-way is not run again over the
      // classes it did register.
      if (!ScriptTypesRegistered().insert(module.name).second) continue;
      module.scriptTypes();
    }
  }
}

}  // namespace nuvo

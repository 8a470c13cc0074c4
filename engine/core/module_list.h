#pragma once
// Runs the registrations of a list of modules: each level in turn, lowest first, and within a
// level the modules in the list's order.
//
//   const nuvo::ModuleList modules{nuvo::LuaModule(), nuvo::RenderModule(), nuvo::UiModule()};
//   modules.RegisterDocumentTypes();  // for each host set up
//   modules.RegisterScriptTypes();    // before the first script environment opens
//
// Main thread only.

#include <initializer_list>
#include <vector>

#include "engine/core/module.h"

namespace nuvo {

class ModuleList {
 public:
  ModuleList(std::initializer_list<Module> modules);
  explicit ModuleList(std::vector<Module> modules);

  // Every module's component types, again on each call: a host set up later (a test's, with its
  // own stand-ins registered after) gets the types fresh.
  void RegisterDocumentTypes() const;
  // Every module's script classes that this process has not registered yet: a module's classes
  // are registered once per process, whichever list names it and however often it runs.
  void RegisterScriptTypes() const;

  const std::vector<Module>& Modules() const { return modules_; }

 private:
  std::vector<Module> modules_;
};

}  // namespace nuvo

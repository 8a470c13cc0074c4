#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/module_list.h"

namespace nuvo {
namespace {

// Modules that write what they register into `log` ("d:name" for document types, "s:name" for
// script types). Each test names its own modules: the record of script types is the process's.
Module Recording(std::vector<std::string>& log, const std::string& name, ModuleLevel level) {
  return Module{name, level, [&log, name] { log.push_back("d:" + name); }, [&log, name] { log.push_back("s:" + name); }};
}

// Levels run lowest first whatever the list's order; within a level the list's order holds.
TEST(ModuleList, RunsLevelByLevelInTheListsOrder) {
  std::vector<std::string> log;
  const ModuleList modules{Recording(log, "order.host", ModuleLevel::Host),
                           Recording(log, "order.scene.b", ModuleLevel::Scene),
                           Recording(log, "order.core", ModuleLevel::Core),
                           Recording(log, "order.scene.a", ModuleLevel::Scene)};
  modules.RegisterDocumentTypes();
  modules.RegisterScriptTypes();
  EXPECT_EQ(log, (std::vector<std::string>{"d:order.core", "d:order.scene.b", "d:order.scene.a", "d:order.host",
                                           "s:order.core", "s:order.scene.b", "s:order.scene.a", "s:order.host"}));
}

// Document types are registered for every host set up; a module's script types once per process,
// from whichever list names it, and an empty registration is skipped.
TEST(ModuleList, ScriptTypesOncePerProcessDocumentTypesEachTime) {
  std::vector<std::string> log;
  const ModuleList first{Recording(log, "once.a", ModuleLevel::Scene)};
  first.RegisterDocumentTypes();
  first.RegisterScriptTypes();
  first.RegisterDocumentTypes();
  first.RegisterScriptTypes();
  const ModuleList second{Recording(log, "once.a", ModuleLevel::Scene), Recording(log, "once.b", ModuleLevel::Host),
                          Module{"once.empty", ModuleLevel::Core, {}, {}}};
  second.RegisterDocumentTypes();
  second.RegisterScriptTypes();
  EXPECT_EQ(log, (std::vector<std::string>{"d:once.a", "s:once.a", "d:once.a", "d:once.a", "d:once.b", "s:once.b"}));
}

}  // namespace
}  // namespace nuvo

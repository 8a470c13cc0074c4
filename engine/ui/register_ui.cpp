/*
 * Builds the ui module's record; its types are registered only when the two stored functions are
 * called.
 */
#include "engine/ui/register_ui.h"

#include "engine/ui/ui_component_types.h"
#include "engine/ui/ui_lua.h"

namespace nuvo {

Module UiModule() {
  Module module{"ui", ModuleLevel::Scene, {}, {}};
  module.documentTypes = [] {
    RegisterUiComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterUiTypesForLua();
  };
  return module;
}

}  // namespace nuvo

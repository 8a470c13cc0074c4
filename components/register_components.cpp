/*
 * Fills a host-level module record with two callbacks, one registering the components' document
 * types and one their script members; building the record registers nothing by itself.
 */
#include "components/register_components.h"

#include "components/components_lua.h"
#include "components/game_component_types.h"

nuvo::Module ComponentsModule() {
  nuvo::Module module{"components", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [] {
    RegisterGameComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterTouchEventComLua();
    RegisterTextMaxWidthLua();
    RegisterSetFlowlightLua();
    RegisterSetLogoFlashLua();
    RegisterSetWaterShakeLua();
    RegisterControlAngleRimlightLua();
    RegisterTurnGreyLua();
    RegisterCustomWebPaneLua();
  };
  return module;
}

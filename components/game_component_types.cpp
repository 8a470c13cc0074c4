#include "components/game_component_types.h"

#include "components/touch_event_com.h"
#include "engine/core/component_types.h"

void RegisterGameComponentTypes() {
  nuvo::ComponentTypes::Register<TouchEventCom>("TouchEventCom");
}

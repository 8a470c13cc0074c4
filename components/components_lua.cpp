/*
 * Runs the eight script registrations of the UI components in one call, CustomWebPane's last.
 */
#include "components/components_lua.h"

void RegisterGameComponentsLua() {
  RegisterTouchEventComLua();
  RegisterTextMaxWidthLua();
  RegisterSetFlowlightLua();
  RegisterSetLogoFlashLua();
  RegisterSetWaterShakeLua();
  RegisterControlAngleRimlightLua();
  RegisterTurnGreyLua();
  RegisterCustomWebPaneLua();
}

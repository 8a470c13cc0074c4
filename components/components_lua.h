#pragma once
// Script registrations of the game's UI components, run by the components module
// (register_components.h).

void RegisterTouchEventComLua();
void RegisterTextMaxWidthLua();
void RegisterSetFlowlightLua();
void RegisterSetLogoFlashLua();
void RegisterSetWaterShakeLua();
void RegisterControlAngleRimlightLua();
void RegisterTurnGreyLua();
// CustomWebPane, derived from WebView (the web view module's).
void RegisterCustomWebPaneLua();

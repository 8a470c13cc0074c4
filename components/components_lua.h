#pragma once
// Script registrations of the game's UI components. Each registers its class once per process;
// add them all with ScriptApi::AddRegistrar(&RegisterGameComponentsLua).

void RegisterTouchEventComLua();
void RegisterTextMaxWidthLua();
void RegisterSetFlowlightLua();
void RegisterSetLogoFlashLua();
void RegisterSetWaterShakeLua();
void RegisterControlAngleRimlightLua();
void RegisterTurnGreyLua();
// CustomWebPane, and through it WebView and its records.
void RegisterCustomWebPaneLua();
// Every registration above.
void RegisterGameComponentsLua();

/*
 * Ties the name "ScreenCapture" to its class through one registration call.
 */
#include "capture/capture_component_types.h"

#include "capture/screen_capture.h"
#include "engine/core/component_types.h"

void RegisterCaptureComponentTypes() { nuvo::ComponentTypes::Register<ScreenCapture>("ScreenCapture"); }

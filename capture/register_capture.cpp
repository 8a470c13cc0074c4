/*
 * Builds the capture module from two callbacks, one for the document type and one for the script
 * members; building it runs neither.
 */
#include "capture/register_capture.h"

#include "capture/capture_component_types.h"
#include "capture/screen_capture_lua.h"

nuvo::Module CaptureModule() {
  nuvo::Module module{"capture", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [] {
    RegisterCaptureComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterScreenCaptureLua();
  };
  return module;
}

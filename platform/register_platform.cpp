/*
 * Builds the platform module's descriptor; its two callbacks register the document types and
 * script types only when invoked.
 */
#include "platform/register_platform.h"

#include "platform/platform_component_types.h"
#include "platform/platform_lua.h"

nuvo::Module PlatformModule() {
  nuvo::Module module{"platform", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [] {
    RegisterPlatformComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterPlatformWrapperLua();
    RegisterGPSManagerLua();
  };
  return module;
}

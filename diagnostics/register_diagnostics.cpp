/*
 * Builds the module record with two callbacks that register the document types and the script
 * classes; building it registers nothing yet.
 */
#include "diagnostics/register_diagnostics.h"

#include "diagnostics/diagnostics_component_types.h"
#include "diagnostics/diagnostics_lua.h"

nuvo::Module DiagnosticsModule() {
  nuvo::Module module{"diagnostics", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [] {
    RegisterDiagnosticsComponentTypes();
  };
  module.scriptTypes = [] {
    RegisterErrUploaderLua();
    RegisterOutLogLua();
  };
  return module;
}

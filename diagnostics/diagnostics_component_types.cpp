#include "diagnostics/diagnostics_component_types.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "diagnostics/err_uploader.h"
#include "diagnostics/out_log.h"
#include "engine/core/component_types.h"

namespace {

void ReadOutLog(OutLog& log, const nlohmann::json& fields, const nuvo::ObjectResolver&) {
  if (!fields.contains("needwrite")) return;
  // A slip such as "needwrite": "true" shows when the scene loads, not as a missing log file.
  if (!fields["needwrite"].is_boolean()) throw std::runtime_error("OutLog.needwrite is not true or false");
  log.needwrite = fields["needwrite"].get<bool>();
}

}  // namespace

void RegisterDiagnosticsComponentTypes() {
  nuvo::ComponentTypes::Register<ErrUploader>("ErrUploader");
  nuvo::ComponentTypes::Register<OutLog>("OutLog", ReadOutLog);
}

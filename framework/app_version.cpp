/*
 * Turns the version record into JSON text and back, giving none for a JSON null and throwing for
 * malformed text or a value that is not an object.
 */
#include "framework/app_version.h"

#include <stdexcept>

#include "engine/json/json.h"

namespace Zel_Framework {

std::string AppVersion::ToJson() const { return nuvo::Json::Write(*this); }

std::optional<AppVersion> AppVersion::FromJson(std::string_view text) {
  std::string error;
  const std::optional<nuvo::OrderedJson> value = nuvo::Json::Parse(text, &error);
  if (!value) {
    if (!error.empty()) throw std::runtime_error("version record is not valid JSON: " + error);
    return std::nullopt;
  }
  // Tested before the object check, which would throw for null.
  if (value->is_null()) return std::nullopt;
  if (!value->is_object()) throw std::runtime_error("version record is not a JSON object");
  return nuvo::Json::FromValue<AppVersion>(*value);
}

}  // namespace Zel_Framework

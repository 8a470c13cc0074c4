#include "framework/content_format/version_record.h"

#include <stdexcept>

#include "engine/json/json.h"

namespace holdfasts::content_format {

std::string VersionRecord::ToJson() const { return nuvo::Json::Write(*this); }

std::optional<VersionRecord> VersionRecord::FromJson(std::string_view text) {
  std::string error;
  const std::optional<nuvo::OrderedJson> value = nuvo::Json::Parse(text, &error);
  if (!value) {
    if (!error.empty()) throw std::runtime_error("version record is not valid JSON: " + error);
    return std::nullopt;
  }
  if (value->is_null()) return std::nullopt;
  if (!value->is_object()) throw std::runtime_error("version record is not a JSON object");
  return nuvo::Json::FromValue<VersionRecord>(*value);
}

}  // namespace holdfasts::content_format

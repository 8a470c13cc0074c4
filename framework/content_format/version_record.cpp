/*
 * Converts a version record to its JSON text and back. The five listed fields go through the JSON
 * record functions, while `compression` and `deltas` are handled by hand on both sides, so another
 * optional key needs a line in ToJson and one in FromJson.
 */
#include "framework/content_format/version_record.h"

#include <stdexcept>

#include "engine/json/json.h"

namespace holdfasts::content_format {

std::string VersionRecord::ToJson() const {
  std::string text = nuvo::Json::Write(*this);
  const auto append = [&text](std::string_view key, const std::string& value) {
    // Reopens the object: {"md5file":"x"} becomes {"md5file":"x","compression":"zstd"}. The comma
    // relies on the fields already written before it.
    if (value.empty()) return;
    text.pop_back();  // the closing brace
    text += ",\"" + std::string(key) + "\":" + nuvo::OrderedJson(value).dump() + "}";
  };
  append("compression", compression);
  append("deltas", deltas);
  return text;
}

std::optional<VersionRecord> VersionRecord::FromJson(std::string_view text) {
  std::string ignored;
  return FromJson(text, ignored);
}

std::optional<VersionRecord> VersionRecord::FromJson(std::string_view text, std::string& error) {
  error.clear();
  std::string reason;
  const std::optional<nuvo::OrderedJson> value = nuvo::Json::Parse(text, &reason);
  if (!value) {
    if (!reason.empty()) error = "version record is not valid JSON: " + reason;
    return std::nullopt;
  }
  // Tested before the object check, so that null leaves `error` empty.
  if (value->is_null()) return std::nullopt;
  if (!value->is_object()) {
    error = "version record is not a JSON object";
    return std::nullopt;
  }
  std::optional<VersionRecord> record = nuvo::Json::FromValue<VersionRecord>(*value);
  if (!record) return record;
  // An optional key that is not a text reads as empty and does not fail the record.
  const auto textOf = [&value](const char* key) {
    const auto it = value->find(key);
    return it != value->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  record->compression = textOf("compression");
  record->deltas = textOf("deltas");
  return record;
}

}  // namespace holdfasts::content_format

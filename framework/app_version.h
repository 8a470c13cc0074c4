#pragma once
// The version record stored as version.txt: five texts, written as compact JSON in field order.

#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_record.h"

namespace Zel_Framework {

class AppVersion {
 public:
  std::string version;
  std::string base_code;
  std::string app_url;
  std::string ab_url;
  std::string md5file;

  NUVO_JSON_FIELDS(AppVersion, version, base_code, app_url, ab_url, md5file)

  // One JSON object, no blanks or line breaks, keys in field order, every value a string, UTF-8 kept raw.
  // The CDN names the version file by the digest of this text, so its form must never change.
  std::string ToJson() const;

  // None for an empty text or the JSON literal null. Absent keys leave their field empty; unknown
  // keys are ignored. Malformed JSON, or JSON that is not an object, throws std::runtime_error.
  static std::optional<AppVersion> FromJson(std::string_view text);

  bool operator==(const AppVersion&) const = default;
};

}  // namespace Zel_Framework

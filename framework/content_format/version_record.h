#pragma once
// The version record stored as version.txt: five texts, written as compact JSON in field order, and
// two optional keys after them that only a publish with compressed files or deltas writes.

#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_record.h"

namespace holdfasts::content_format {

class VersionRecord {
 public:
  std::string version;    // content version label; equal labels mean the same content
  std::string base_code;  // carried along, not interpreted
  std::string app_url;    // page opened when the host is too old
  std::string ab_url;     // CDN base of this version's files
  std::string md5file;    // "<digest>!MD5File.bytes"

  NUVO_JSON_FIELDS(VersionRecord, version, base_code, app_url, ab_url, md5file)

  // Optional, written only when not empty, after the five above (so a record without them keeps its
  // bytes, and its name, exactly):
  std::string compression;  // "zstd": every listed file is also on the CDN as "<remote name>.zst"
  std::string deltas;       // "<digest>!deltas.txt": the deltas list (delta_list.h) of this publish

  static constexpr std::string_view Zstd = "zstd";

  // One JSON object, no blanks or line breaks, keys in field order, every value a string, UTF-8 kept raw.
  // The CDN names the version file by the digest of this text, so its form must never change.
  std::string ToJson() const;

  // The record the text holds; none for a text that holds no record. `error` says why when the text
  // is broken (malformed JSON, JSON that is not an object) and stays empty when it holds nothing (an
  // empty text, the JSON literal null). Never throws. Absent keys leave their field empty; unknown
  // keys are ignored (older hosts ignore "compression" and "deltas" in the same way).
  static std::optional<VersionRecord> FromJson(std::string_view text, std::string& error);
  // The same, for a caller that needs no reason.
  static std::optional<VersionRecord> FromJson(std::string_view text);

  bool operator==(const VersionRecord&) const = default;
};

}  // namespace holdfasts::content_format

#pragma once
// An install report: what one start did with the release its channel named, POSTed by the host to
// "<server>/service/report" once (after the first scene past the hand-over loaded, or when it fell back
// to the previous version or refused a release) and kept by the update server, one JSON line a report,
// in "reports/<UTC date>.jsonl" of the CDN tree, for the team's release page.
// {"install":"<id>","platform":"android","channel":"/staging","versionFile":"<md5>!version.txt",
//  "outcome":"installed","reason":"","bytes":123,"seconds":1.5}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_record.h"

namespace holdfasts::content_format {

struct InstallReport {
  std::string install;      // the install id (InstallId), or "" when the host has none
  std::string platform;     // lower case, as in the version request
  std::string channel;      // the server base's path: "" for the default channel, "/staging"
  std::string versionFile;  // the version file installed, kept, or refused
  std::string outcome;      // "installed", "fell_back", "refused" or "unchanged"
  std::string reason;       // why, for "fell_back" and "refused"; "" otherwise
  std::int64_t bytes = 0;   // bytes the patch downloaded
  double seconds = 0;       // from the version check to the hand-over
  NUVO_JSON_FIELDS(InstallReport, install, platform, channel, versionFile, outcome, reason, bytes, seconds)

  // The report path below a server base (its channel's prefix included).
  static constexpr std::string_view Path = "/service/report";

  std::string ToJson() const;
  // A report as the server accepts it: a JSON object with these keys of these types (unknown keys
  // ignored), an outcome of the four, texts of at most 1 KiB each (the reason at most 4 KiB), an install
  // id that is empty or valid. None, with `error` saying what is wrong, otherwise.
  static std::optional<InstallReport> Parse(std::string_view text, std::string& error);
};

}  // namespace holdfasts::content_format

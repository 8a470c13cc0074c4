#pragma once
// Times as the release history, release statements, install reports and logs write them: UTC, to the
// second, "2026-01-31T09:12:03Z" (fixed width, so such times compare as texts).

#include <ctime>
#include <optional>
#include <string>

namespace holdfasts::content_format {

class UtcTime {
 public:
  static constexpr const char* Format = "%Y-%m-%dT%H:%M:%SZ";

  // `t` in UTC by a strftime format (the time form above unless told otherwise; "%Y-%m-%d" for a date).
  static std::string Text(std::time_t t, const char* format = Format);
  static std::string Now() { return Text(std::time(nullptr)); }
  // The seconds a text of the time form names; none for anything else.
  static std::optional<std::time_t> Parse(const std::string& text);
};

}  // namespace holdfasts::content_format

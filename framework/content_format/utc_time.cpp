/*
 * Converts between time_t and UTC text; gmtime_r and timegm keep the machine's time zone out of
 * it.
 */
#include "framework/content_format/utc_time.h"

namespace holdfasts::content_format {

std::string UtcTime::Text(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

std::optional<std::time_t> UtcTime::Parse(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), Format, &tm);
  // Text left over after the "Z" makes the whole time invalid.
  if (!end || *end != '\0') return std::nullopt;
  return timegm(&tm);
}

}  // namespace holdfasts::content_format

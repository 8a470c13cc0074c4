/*
 * Reads the assets map line by line into entries and writes entries back as lines. Reading does
 * not stop at a bad line: it is collected with its number and the rest is still read.
 */
#include "framework/content_format/assets_map.h"

#include "framework/content_format/content_names.h"

namespace holdfasts::content_format {

AssetsMapReading AssetsMap::Read(std::string_view text) {
  AssetsMapReading reading;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end is still read, and then empties the text, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t bar = line.find(ContentNames::FieldSeparator);
    if (bar == std::string_view::npos) {
      reading.problems.push_back({number, std::string(line)});
      continue;
    }
    std::string_view path = line.substr(bar + 1);
    // Cuts at a second separator, if there is one: "a|b|c" gives bundle "a" and path "b".
    path = path.substr(0, path.find(ContentNames::FieldSeparator));
    reading.entries.push_back({std::string(line.substr(0, bar)), std::string(path)});
  }
  return reading;
}

std::string AssetsMap::Write(const std::vector<AssetsMapEntry>& entries) {
  std::string text;
  for (const AssetsMapEntry& entry : entries) {
    text += entry.bundle;
    text += ContentNames::FieldSeparator;
    text += entry.packagePath;
    text += '\n';
  }
  return text;
}

}  // namespace holdfasts::content_format

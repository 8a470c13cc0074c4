/*
 * Turns the text list of bundle files into entries and back, finds the entries that changed, and
 * reads the digest a file name starts with. Each line holds name, digest and size, split by
 * GameConfig::CommonMapPattern. In ParseList a short line or a bad size costs that line only,
 * while an unsafe name costs the whole list. Differences compares two lists already parsed, and
 * DigestInName needs no list at all.
 */
#include "framework/md5_data.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/io/safe_path.h"
#include "framework/game_config.h"

namespace Zel_Framework {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal 32-bit integer with an optional sign and blanks around it; none for anything else.
std::optional<int> ParseSize(std::string_view field) {
  std::string_view s = TrimBlanks(field);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The limit is one past the maximum because 2147483648 is still valid behind a minus sign; the
    // range test after the sign is applied refuses it without one. Stopping here also keeps long
    // digit runs from overflowing the 64-bit value.
    if (value > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(value);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<std::vector<MD5Data>> MD5Data::ParseList(std::string_view text) {
  // A UTF-8 byte order mark would otherwise become part of the first name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::vector<MD5Data> entries;
  std::unordered_map<std::string, std::size_t> positions;
  bool anyLine = false;
  std::size_t start = 0;
  // start moves past size() after the last line, which ends the loop: "a\nb" is read at 0 and 2,
  // then start is 4. A closing line break only adds an empty line, which is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    anyLine = true;

    std::string_view fields[3];
    std::size_t count = 0;
    std::size_t fieldStart = 0;
    // The third field also ends at a separator, so anything after it is dropped.
    while (count < 3) {
      const std::size_t bar = line.find(GameConfig::CommonMapPattern, fieldStart);
      fields[count++] = line.substr(fieldStart, bar == std::string_view::npos ? std::string_view::npos : bar - fieldStart);
      if (bar == std::string_view::npos) break;
      fieldStart = bar + 1;
    }
    if (count < 3) {
      nuvo::Log::Error("md5file item length < 3 :" + std::string(line));
      continue;
    }
    // A name from a list decides where a download is written: it must stay inside the bundle folder.
    if (const std::string_view problem = nuvo::SafePath::Problem(fields[0]); !problem.empty()) {
      nuvo::Log::Error("md5file item name is not a safe relative path (" + std::string(problem) +
                       "), the list is refused :" + std::string(line));
      return std::nullopt;
    }
    const std::optional<int> size = ParseSize(fields[2]);
    if (!size) {
      nuvo::Log::Error("md5file item size is not an integer :" + std::string(line));
      continue;
    }
    MD5Data entry{std::string(fields[0]), std::string(fields[1]), *size};
    // A repeated name takes over the earlier entry's place: a, b, a gives the second a, then b.
    // Indexes are kept because pointers would break when the vector grows.
    if (auto it = positions.find(entry.name); it != positions.end()) {
      entries[it->second] = std::move(entry);
    } else {
      // The name has to be copied into the map before the entry is moved away.
      positions.emplace(entry.name, entries.size());
      entries.push_back(std::move(entry));
    }
  }
  // Only a text without any non-empty line gives none; if every line was skipped as malformed, the
  // result is an empty list.
  if (!anyLine) {
    nuvo::Log::Error("md5 file empty!");
    return std::nullopt;
  }
  return entries;
}

// Gives the remote entries, in their order, that are missing locally or have another digest. Size
// plays no part, and digests are compared as text, so letter case counts. The map's keys point
// into `local`, which outlives it.
std::vector<MD5Data> MD5Data::Differences(const std::vector<MD5Data>& remote, const std::vector<MD5Data>& local) {
  std::unordered_map<std::string_view, const MD5Data*> byName;
  byName.reserve(local.size());
  for (const MD5Data& entry : local) byName.emplace(entry.name, &entry);
  std::vector<MD5Data> changed;
  for (const MD5Data& entry : remote) {
    const auto it = byName.find(entry.name);
    if (it == byName.end() || it->second->md5 != entry.md5) changed.push_back(entry);
  }
  return changed;
}

// Every line, the last included, ends in a line break, and ParseList reads this form back.
std::string MD5Data::FormatList(const std::vector<MD5Data>& entries) {
  std::string text;
  for (const MD5Data& entry : entries) {
    text += entry.name;
    text += GameConfig::CommonMapPattern;
    text += entry.md5;
    text += GameConfig::CommonMapPattern;
    text += std::to_string(entry.size);
    text += '\n';
  }
  return text;
}

std::optional<std::string> MD5Data::DigestInName(std::string_view nameOrUrl) {
  if (const std::size_t cut = nameOrUrl.find_first_of("?#"); cut != std::string_view::npos)
    nameOrUrl = nameOrUrl.substr(0, cut);
  if (const std::size_t slash = nameOrUrl.find_last_of('/'); slash != std::string_view::npos)
    nameOrUrl.remove_prefix(slash + 1);
  constexpr std::size_t kDigits = 32;
  // The length test comes first so that index 32 exists. The separator must follow the 32 digits
  // directly, so a longer hex run is refused.
  if (nameOrUrl.size() <= kDigits || nameOrUrl[kDigits] != GameConfig::SeparatorPattern) return std::nullopt;
  std::string digest;
  for (std::size_t i = 0; i < kDigits; ++i) {
    const char c = nameOrUrl[i];
    if (!IsHex(c)) return std::nullopt;
    digest += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return digest;
}

}  // namespace Zel_Framework

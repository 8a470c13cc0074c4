/*
 * Turns the files of a folder into text and back. Describe hashes and measures one file, Write
 * joins each entry's fields with CommonMapPattern, and Parse splits them again and checks each
 * field in turn. Parse drops a bad line, reports it in `problems` and reads on, so a result is the
 * whole list only when nothing was added there. Write escapes nothing: a name that holds the
 * separator or a line feed would be split differently on reading.
 */
#include "tools/content/md5_list.h"

#include <charconv>
#include <set>

#include "engine/io/safe_path.h"
#include "framework/asset_bundle_utility.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"

namespace holdfasts::content {

using Zel_Framework::GameConfig;

// Adding 1023 makes the integer division round up: 1 and 1024 bytes both give 1, and 1025 gives
// 2048 / 1024 = 2.
std::int32_t Md5List::KiloBytes(std::uintmax_t bytes) { return static_cast<std::int32_t>((bytes + 1023) / 1024); }

Md5Entry Md5List::Describe(const std::filesystem::path& file, std::string name) {
  Md5Entry entry;
  entry.name = std::move(name);
  entry.md5 = GameUtility::MD5FileByPath(file.string());
  // file_size throws filesystem_error when the file cannot be measured, so no entry is returned
  // with a default size.
  entry.size = KiloBytes(std::filesystem::file_size(file));
  return entry;
}

std::string Md5List::Write(const std::vector<Md5Entry>& entries) {
  std::string out;
  for (const Md5Entry& e : entries) {
    out += e.name;
    out += GameConfig::CommonMapPattern;
    out += e.md5;
    out += GameConfig::CommonMapPattern;
    out += std::to_string(e.size);
    out += '\n';
  }
  return out;
}

namespace {

bool IsDigest(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<Md5Entry> Md5List::Parse(std::string_view text, std::vector<std::string>& problems) {
  std::vector<Md5Entry> out;
  std::set<std::string, std::less<>> seen;
  std::size_t lineNo = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A last line without a line feed has `end` at text.size(), so this moves `start` past the end
    // and stops the loop.
    start = end + 1;
    ++lineNo;
    // Trim removes only spaces and tabs, so a carriage return left here would fail the size check
    // on a list with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
      const std::size_t bar = line.find(GameConfig::CommonMapPattern, at);
      fields.push_back(line.substr(at, bar == std::string_view::npos ? line.npos : bar - at));
      if (bar == std::string_view::npos) break;
      // A separator at the very end leaves `at` equal to line.size(), where substr is still valid:
      // "a|b|" gives "a", "b" and an empty third field.
      at = bar + 1;
    }
    if (fields.size() < 3) {
      problems.push_back(where + "fewer than three \"|\"-separated fields: " + std::string(line));
      continue;
    }
    Md5Entry entry;
    entry.name = std::string(fields[0]);
    if (const std::string_view problem = nuvo::SafePath::Problem(entry.name); !problem.empty()) {
      problems.push_back(where + "refused file name \"" + entry.name + "\": " + std::string(problem));
      continue;
    }
    entry.md5 = std::string(fields[1]);
    if (!IsDigest(entry.md5)) {
      problems.push_back(where + "\"" + entry.md5 + "\" is not 32 lower-case hexadecimal digits");
      continue;
    }
    const std::string_view size = Trim(fields[2]);
    const char* first = size.data();
    if (!size.empty() && size.front() == '+') ++first;
    // from_chars takes no leading "+", hence the skip above. It stops at the first character that
    // does not fit, so comparing `ptr` with the end refuses "12x", and a number too large for 32
    // bits comes back in `ec`.
    auto [ptr, ec] = std::from_chars(first, size.data() + size.size(), entry.size);
    if (size.empty() || ec != std::errc() || ptr != size.data() + size.size() || entry.size < 0) {
      problems.push_back(where + "size \"" + std::string(fields[2]) + "\" is not a kilobyte count");
      continue;
    }
    // Names are remembered only after the other checks pass, so a refused line does not make a
    // later good line with the same name a duplicate. Of two good lines the first is kept.
    if (!seen.insert(entry.name).second) {
      problems.push_back(where + "\"" + entry.name + "\" is listed twice");
      continue;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string Md5List::CdnName(const Md5Entry& entry) {
  return Zel_Framework::AssetBundleUtility::GetCdnFileName(entry.name, entry.md5);
}

}  // namespace holdfasts::content

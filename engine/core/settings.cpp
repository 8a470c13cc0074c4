/*
 * Keeps one process-wide JSON object and answers typed lookups from it, with a fallback when a key
 * is absent or holds another type. LoadFile reads the text and passes it to LoadText, which parses
 * into a local value and replaces the stored one only after every check has passed. UnknownKeys
 * compares the stored keys with a list from the caller and uses edit distance to suggest a likely
 * spelling.
 */
#include "engine/core/settings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace nuvo {

Settings& Settings::Get() {
  static Settings settings;
  return settings;
}

bool Settings::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the settings file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path, error);
}

bool Settings::LoadText(std::string_view text, std::string_view origin, std::string& error) {
  // The ordered variant keeps keys in file order, which UnknownKeys passes on to its result.
  nlohmann::ordered_json parsed;
  try {
    parsed = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes; a person counts lines and columns.
    const std::size_t at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const std::size_t column = 1 + at - lineStart;
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing ..."
    if (const std::size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    error = "the settings file " + std::string(origin) + ":" + std::to_string(line) + ":" + std::to_string(column) +
            " is not valid JSON: " + what;
    return false;
  } catch (const nlohmann::json::exception& e) {
    // Valid syntax the reader still cannot hold, such as a number too large for a double.
    std::string what = e.what();
    // Cuts the library's bracketed exception id and keeps the readable part.
    if (const std::size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    error = "the settings file " + std::string(origin) + " cannot be read: " + what;
    return false;
  }
  // Valid JSON such as a list or a bare number stops here, because the lookups work by key.
  if (!parsed.is_object()) {
    error = "the settings file " + std::string(origin) + " is not a JSON object";
    return false;
  }
  values_ = std::move(parsed);
  return true;
}

namespace {

// The number of single-letter edits between two keys.
std::size_t Distance(std::string_view a, std::string_view b) {
  // One row of the edit-distance table is enough: after round i, row[j] is the distance between
  // the first i letters of `a` and the first j of `b`. Swapped neighbours cost two edits, so
  // "port" and "prot" are 2 apart.
  std::vector<std::size_t> row(b.size() + 1);
  // Turning an empty text into j letters takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs it as its diagonal.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<Settings::UnknownKey> Settings::UnknownKeys(std::span<const std::string_view> known) const {
  std::vector<UnknownKey> out;
  for (const auto& [key, value] : values_.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    UnknownKey unknown{key, {}};
    // Near enough to be a slip of the keyboard: at most a third of the key's letters (and 3) differ.
    std::size_t best = std::min<std::size_t>(3, std::max<std::size_t>(1, key.size() / 3)) + 1;
    for (const std::string_view candidate : known) {
      const std::size_t d = Distance(key, candidate);
      // `best` starts one above the limit, so this test enforces the limit too. A key of 8 letters
      // allows 8 / 3 = 2 edits and starts at 3; a key of 2 letters still allows 1. On a tie the
      // earlier candidate stays, and with none near enough `nearest` remains empty.
      if (d < best) {
        best = d;
        unknown.nearest = candidate;
      }
    }
    out.push_back(std::move(unknown));
  }
  return out;
}

std::string Settings::Text(const std::string& key, const std::string& fallback) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Settings::Int(const std::string& key, int fallback) const {
  const auto it = values_.find(key);
  // A number written with a fraction, such as 3.0, is not an integer to the library and gives the
  // fallback.
  return it != values_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool Settings::Bool(const std::string& key, bool fallback) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool Settings::Has(const std::string& key) const { return values_.contains(key); }
// An existing key keeps its place in the order; a new one goes to the end.
void Settings::Set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }
// Resets to an empty object, the same state as before any load, rather than to null.
void Settings::Clear() { values_ = nlohmann::ordered_json::object(); }

}  // namespace nuvo

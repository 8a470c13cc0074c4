#include "framework/content_format/md5_list.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <unordered_map>

#include "engine/io/safe_path.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/md5_digest.h"
#include "framework/content_format/remote_checks.h"

namespace holdfasts::content_format {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Walks the lines of a text. With `loneReturnEndsLine` a "\r" not followed by "\n" ends a line too;
// otherwise only "\n" does, and one "\r" before it is dropped.
class Lines {
 public:
  Lines(std::string_view text, bool loneReturnEndsLine) : text_(text), loneReturn_(loneReturnEndsLine) {}

  // The next line (without its end) and its 1-based number; false after the last.
  bool Next(std::string_view& line, std::size_t& number) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = pos_;
    if (loneReturn_) {
      // A scan of its own: find_first_of looks each character up in the set one call at a time.
      while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    } else {
      end = std::min(text_.find('\n', pos_), text_.size());
    }
    line = text_.substr(pos_, end - pos_);
    if (end < text_.size()) {
      pos_ = end + ((text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1);
    } else {
      pos_ = end;
    }
    if (!loneReturn_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    number = ++count_;
    return true;
  }

 private:
  std::string_view text_;
  bool loneReturn_;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
};

// The first three "|"-separated fields of a line; `count` says how many it has (at most 3).
struct Fields {
  std::string_view at[3];
  std::size_t count = 0;
};

Fields SplitFields(std::string_view line) {
  Fields fields;
  std::size_t start = 0;
  while (fields.count < 3) {
    const std::size_t bar = line.find(ContentNames::FieldSeparator, start);
    fields.at[fields.count++] = line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return fields;
}

std::string_view Trim(std::string_view s, std::string_view blanks) {
  while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Strict sizes: a non-negative 32-bit decimal count, an optional "+", blanks and tabs around it.
std::optional<std::int32_t> StrictSize(std::string_view field) {
  std::string_view s = Trim(field, " \t");
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || value < 0) return std::nullopt;
  return value;
}

// Lenient sizes: a non-negative 32-bit decimal integer with an optional sign and blanks around it
// ("-0" is 0; "-5" is no size a file can have).
std::optional<std::int32_t> LenientSize(std::string_view field) {
  std::string_view s = Trim(field, " \t\v\f\r\n");
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() || value < 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Preload sizes: the leading decimal digits (with an optional "-"), 0 when there are none.
std::int32_t PreloadSize(std::string_view field) {
  std::int32_t value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return value;
}

// The entry of a line by the preload rules: whatever its fields hold.
Md5Entry PreloadEntry(const Fields& f) {
  Md5Entry entry;
  entry.name = std::string(f.at[0]);
  if (f.count > 1) entry.md5 = std::string(f.at[1]);
  if (f.count > 2) entry.size = PreloadSize(f.at[2]);
  return entry;
}

// Why a listed name may not become a path, or empty when it may.
std::string_view NameProblem(std::string_view name) {
  if (const std::string_view why = nuvo::SafePath::Problem(name); !why.empty()) return why;
  if (RemoteChecks::HasControlCharacter(name)) return "control character in name";
  if (name.size() > Md5List::MaxNameBytes) return "name longer than 1024 bytes";
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (end - start > Md5List::MaxNameSegmentBytes) return "path segment longer than 255 bytes";
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string Md5ListProblem::Describe() const {
  const std::string where = "line " + std::to_string(line) + ": ";
  switch (kind) {
    case Kind::TooFewFields:
      return where + "fewer than three \"|\"-separated fields: " + text;
    case Kind::UnsafeName:
      return where + "refused file name \"" + value + "\": " + detail;
    case Kind::BadDigest:
      return where + "\"" + value + "\" is not 32 lower-case hexadecimal digits";
    case Kind::BadSize:
      return where + "size \"" + value + "\" is not a kilobyte count";
    case Kind::Repeated:
      return where + "\"" + value + "\" is listed twice";
    case Kind::Empty:
      return "the list holds no line";
  }
  return where + text;
}

Md5ListReading Md5List::Read(std::string_view text, Md5ListMode mode) {
  const bool strict = mode == Md5ListMode::Strict;
  const bool lenient = mode == Md5ListMode::Lenient;
  const bool preload = mode == Md5ListMode::Preload;
  if (!strict && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  Md5ListReading reading;
  // An installed list is read at every start: room for its lines at once (a bounded guess, as empty
  // lines give no entry).
  if (preload) reading.entries.reserve(std::min<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1, 1 << 16));
  // Name (a view of `text`) -> its entry.
  std::unordered_map<std::string_view, std::size_t> positions;
  bool anyLine = false;
  Lines lines(text, preload);
  std::string_view line;
  std::size_t number = 0;
  auto problem = [&](Md5ListProblem::Kind kind, std::string_view value = {}, std::string_view detail = {}) {
    reading.problems.push_back({number, kind, std::string(line), std::string(value), std::string(detail)});
  };
  while (lines.Next(line, number)) {
    if (line.empty()) continue;
    anyLine = true;
    const Fields f = SplitFields(line);
    if (preload) {
      reading.entries.push_back(PreloadEntry(f));
      continue;
    }
    if (f.count < 3) {
      problem(Md5ListProblem::Kind::TooFewFields);
      continue;
    }
    // A name from a list decides where a file is written: it must stay inside the bundle folder.
    if (const std::string_view why = NameProblem(f.at[0]); !why.empty()) {
      problem(Md5ListProblem::Kind::UnsafeName, f.at[0], why);
      if (!lenient) continue;
      reading.entries.clear();
      reading.refused = true;
      return reading;
    }
    if (strict && !Md5Digest::IsDigest(f.at[1])) {
      problem(Md5ListProblem::Kind::BadDigest, f.at[1]);
      continue;
    }
    const std::optional<std::int32_t> size = strict ? StrictSize(f.at[2]) : LenientSize(f.at[2]);
    if (!size) {
      problem(Md5ListProblem::Kind::BadSize, f.at[2]);
      continue;
    }
    const auto [at, first] = positions.emplace(f.at[0], reading.entries.size());
    if (first) {
      reading.entries.push_back({std::string(f.at[0]), std::string(f.at[1]), *size});
    } else if (strict) {
      problem(Md5ListProblem::Kind::Repeated, f.at[0]);
    } else {
      reading.entries[at->second] = {std::string(f.at[0]), std::string(f.at[1]), *size};
    }
  }
  if (lenient && !anyLine) {
    number = 0;
    line = {};
    problem(Md5ListProblem::Kind::Empty);
    reading.refused = true;
  }
  return reading;
}

std::vector<Md5Entry> Md5List::ReadForPreload(std::string_view text, std::string_view extension) {
  std::vector<Md5Entry> entries = Read(text, Md5ListMode::Preload).entries;
  if (!extension.empty())
    std::erase_if(entries, [extension](const Md5Entry& e) { return Extension(e.name) != extension; });
  return entries;
}

std::string_view Md5List::Extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (file == "." || file == "..") return {};
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return file.substr(dot);
}

std::string Md5List::Write(const std::vector<Md5Entry>& entries) {
  std::string text;
  for (const Md5Entry& entry : entries) {
    text += entry.name;
    text += ContentNames::FieldSeparator;
    text += entry.md5;
    text += ContentNames::FieldSeparator;
    text += std::to_string(entry.size);
    text += '\n';
  }
  return text;
}

std::vector<Md5Entry> Md5List::Differences(const std::vector<Md5Entry>& remote, const std::vector<Md5Entry>& local) {
  std::unordered_map<std::string_view, const Md5Entry*> byName;
  byName.reserve(local.size());
  for (const Md5Entry& entry : local) byName.emplace(entry.name, &entry);
  std::vector<Md5Entry> changed;
  for (const Md5Entry& entry : remote) {
    const auto it = byName.find(entry.name);
    if (it == byName.end() || it->second->md5 != entry.md5) changed.push_back(entry);
  }
  return changed;
}

std::int32_t Md5List::KiloBytes(std::uintmax_t bytes) { return static_cast<std::int32_t>((bytes + 1023) / 1024); }

}  // namespace holdfasts::content_format

/*
 * Writes and reads the list of deltas as text, one entry a line, and looks an entry up by name and
 * target digest. Read cuts the text into lines, splits each into four fields and checks them
 * before an entry is made, so one bad line costs only itself. Write does no such checks: an entry
 * that breaks the rules is written, and then dropped by Read.
 */
#include "framework/content_format/delta_list.h"

#include <charconv>

#include "engine/io/safe_path.h"

namespace holdfasts::content_format {
namespace {

bool IsDigest(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "a|b|c|d" into exactly four fields.
bool Split(std::string_view line, std::string_view (&fields)[4]) {
  // Three bars are consumed here and a fourth is refused below, so "a|b|c" and "a|b|c|d|e" both
  // fail.
  for (int i = 0; i < 3; ++i) {
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    fields[i] = line.substr(0, bar);
    line.remove_prefix(bar + 1);
  }
  fields[3] = line;
  return line.find('|') == std::string_view::npos;
}

}  // namespace

std::string DeltaList::Write(const std::vector<DeltaEntry>& entries) {
  std::string text;
  for (const DeltaEntry& e : entries)
    text += e.name + "|" + e.oldMd5 + "|" + e.newMd5 + "|" + std::to_string(e.size) + "\n";
  return text;
}

std::vector<DeltaEntry> DeltaList::Read(std::string_view text) {
  std::vector<DeltaEntry> entries;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without "\n" is still read: substr took all the rest, and the text is emptied
    // here to end the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view fields[4];
    // Split has to run first, as the later tests read the fields it fills.
    if (!Split(line, fields) || !nuvo::SafePath::IsSafeRelative(fields[0]) || !IsDigest(fields[1]) ||
        !IsDigest(fields[2]) || fields[3].empty())
      continue;
    DeltaEntry entry{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), 0};
    const auto [at, ec] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), entry.size);
    // The whole field must be digits that fit 64 bits: "12x" stops early, and a number too large
    // sets ec.
    if (ec != std::errc() || at != fields[3].data() + fields[3].size()) continue;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<DeltaEntry> DeltaList::Find(const std::vector<DeltaEntry>& entries, std::string_view name,
                                          std::string_view newMd5) {
  // oldMd5 takes no part in the match, and of several entries for the same name and target the
  // first in the list is returned.
  for (const DeltaEntry& e : entries)
    if (e.name == name && e.newMd5 == newMd5) return e;
  return std::nullopt;
}

}  // namespace holdfasts::content_format

/*
 * Lays listings out as aligned text in two passes: it first turns the header and records into rows
 * of strings and measures each column, then pads and joins them. `rows` and `current` run in
 * parallel with the header at index 0, so a row added to one needs an entry in the other.
 */
#include "tools/content/release_table.h"

#include <algorithm>
#include <array>
#include <string>

namespace holdfasts::content {
namespace {

constexpr std::size_t kColumns = 8;
using Row = std::array<std::string, kColumns>;

// Columns are measured in characters, not bytes, so a label in Chinese lines up too.
std::size_t Width(const std::string& text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a three-byte Chinese
  // character counts as 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::string ReleaseTable::Format(const std::vector<ReleaseListing>& listings) {
  if (listings.empty()) return "no releases\n";
  std::vector<Row> rows = {{"TIME", "ACTION", "PLATFORM", "CHANNEL", "VERSION", "VERSION FILE", "REACHES", "SIGNED"}};
  std::vector<bool> current = {false};
  for (const ReleaseListing& l : listings) {
    const ReleaseRecord& r = l.record;
    rows.push_back({r.time, r.action, r.platform, r.channel, r.version.empty() ? "-" : r.version, r.versionFile,
                    std::to_string(r.percent) + "%", r.signedRelease ? "yes" : "no"});
    current.push_back(l.current);
  }
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows)
    for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], Width(row[c]));
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string line = current[i] ? "* " : "  ";
    for (std::size_t c = 0; c < kColumns; ++c) {
      line += rows[i][c];
      // `widths` holds the maximum over these same rows, so the unsigned subtraction cannot wrap.
      // "iOS" under "PLATFORM" gets 8 - 3 + 2 = 7 spaces when no longer platform is listed; the
      // last column gets none.
      if (c + 1 < kColumns) line.append(widths[c] - Width(rows[i][c]) + 2, ' ');
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace holdfasts::content

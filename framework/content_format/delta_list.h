#pragma once
// The deltas list of a publish ("<digest>!deltas.txt", named by the version record's "deltas" key):
// one line per delta on the CDN, "name|old-digest|new-digest|size", where size is the delta file's
// bytes. A host whose installed `name` has the old digest may fetch the delta
// (CdnAddress::DeltaName) instead of the whole new file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace holdfasts::content_format {

struct DeltaEntry {
  std::string name;  // as listed in the MD5 list
  std::string oldMd5;
  std::string newMd5;
  std::uint64_t size = 0;

  bool operator==(const DeltaEntry&) const = default;
};

class DeltaList {
 public:
  static constexpr std::string_view FileName = "deltas.txt";

  // One line per entry, each ending with "\n".
  static std::string Write(const std::vector<DeltaEntry>& entries);
  // The well-formed lines (a listed name that is a safe relative name, two 32-digit lower-case hex
  // digests, a decimal size); any other line is skipped, since a delta is only ever an offer.
  static std::vector<DeltaEntry> Read(std::string_view text);
  // The entry for `name` that leads to `newMd5`, if any.
  static std::optional<DeltaEntry> Find(const std::vector<DeltaEntry>& entries, std::string_view name,
                                        std::string_view newMd5);
};

}  // namespace holdfasts::content_format

#pragma once
// The highest signed release number this install accepted on each release channel, kept in
// "release-sequences.json" of the writable data folder ({"default": 3, "staging": 7}), so that a
// release statement older than one already installed (a replayed release) is refused.

#include <cstdint>
#include <string>

namespace Zel_Framework {

class ReleaseSequences {
 public:
  static constexpr const char* FileName = "release-sequences.json";

  // 0 when the channel has none (or the file is unreadable: it is rewritten on the next Accept).
  static std::int64_t Highest(const std::string& channel);
  // Records `sequence` for the channel when it is higher than the one kept (through a temporary file
  // and a rename); a write that fails is one warning line.
  static void Accept(const std::string& channel, std::int64_t sequence);
};

}  // namespace Zel_Framework

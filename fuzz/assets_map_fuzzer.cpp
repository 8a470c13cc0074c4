// Feeds arbitrary bytes to the assets map reader (AssetsMap.bytes, inside a downloaded bundle): every
// line is an entry or a problem, and the entries written back read again without a problem.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/content_format/assets_map.h"

using holdfasts::content_format::AssetsMap;
using holdfasts::content_format::AssetsMapReading;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AssetsMapReading reading = AssetsMap::Read(text);
  const AssetsMapReading again = AssetsMap::Read(AssetsMap::Write(reading.entries));
  if (!again.problems.empty() || again.entries.size() != reading.entries.size()) __builtin_trap();
  return 0;
}

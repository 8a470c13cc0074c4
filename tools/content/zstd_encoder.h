#pragma once
// zstd frames for the CDN: a file compressed on its own, and a delta, which is the new file compressed
// with the old one as reference prefix and long-distance matching (what `zstd --patch-from` makes), so
// a host holding the old bytes rebuilds the new ones from a small frame.

#include <cstddef>
#include <string>
#include <string_view>

namespace holdfasts::content {

class ZstdEncoder {
 public:
  static constexpr int DefaultLevel = 19;

  // Throws ContentError when the library fails (it does not for valid levels 1..22).
  static std::string Compress(std::string_view bytes, int level);
  static std::string Delta(std::string_view reference, std::string_view bytes, int level);

  // The window a delta needs to reach back from the end of the new bytes over the whole reference: a
  // power of two at least as large as both together, within zstd's limits. The host allows windows up
  // to 2^30 bytes when it applies a delta.
  static int DeltaWindowLog(std::size_t referenceSize, std::size_t size);
};

}  // namespace holdfasts::content

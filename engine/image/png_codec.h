#pragma once
// PNG to and from RGBA8 images (every PNG colour type and bit depth is read as RGBA8).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/image/bitmap.h"

namespace nuvo {

class PngCodec {
 public:
  // Pictures larger than this on either side, or above kMaxPixels in all, are refused, so that a
  // hostile header cannot make the decoder allocate gigabytes.
  static constexpr int kMaxSide = 16384;
  static constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

  // Reads the width and height from the header without decoding; none when it is not a PNG.
  static bool ReadSize(std::span<const std::uint8_t> png, int& width, int& height);
  static std::optional<Bitmap> Decode(std::span<const std::uint8_t> png, std::string* error = nullptr);
  // The same image always gives the same bytes.
  static std::optional<std::vector<std::uint8_t>> Encode(const Bitmap& image, std::string* error = nullptr);
};

}  // namespace nuvo

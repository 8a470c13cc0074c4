#pragma once
// JPEG to and from RGBA8 images (libjpeg-turbo). JPEG has no alpha: encoding drops it, decoding
// gives opaque pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/image/bitmap.h"

namespace nuvo {

class JpegCodec {
 public:
  // The same limits as the PNG codec: a hostile header cannot make the decoder allocate gigabytes.
  static constexpr int kMaxSide = 16384;
  static constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

  // True when the bytes start like a JPEG file (the start-of-image marker).
  static bool IsJpeg(std::span<const std::uint8_t> bytes);
  static std::optional<Bitmap> Decode(std::span<const std::uint8_t> jpeg, std::string* error = nullptr);
  // `quality` 1..100 (clamped); 4:2:0 chroma subsampling as cameras and phones write it.
  static std::optional<std::vector<std::uint8_t>> Encode(const Bitmap& image, int quality,
                                                         std::string* error = nullptr);
};

}  // namespace nuvo

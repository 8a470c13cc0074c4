#pragma once
// The pixel layouts a texture stores: 8-bit channels, rows top to bottom, no padding.

namespace nuvo {

enum class TextureFormat {
  RGB24 = 3,   // red, green, blue
  RGBA32 = 4,  // red, green, blue, alpha
};

inline int BytesPerPixel(TextureFormat format) { return static_cast<int>(format); }

}  // namespace nuvo

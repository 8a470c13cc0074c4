#include "engine/assets/texture2d.h"

#include <algorithm>

#include "engine/image/png_codec.h"

namespace nuvo {

Texture2D::Texture2D(int width, int height, std::string name)
    : Object(std::move(name)), image_(std::max(width, 1), std::max(height, 1)) {}

Texture2D::Texture2D(std::string name, Bitmap image) : Object(std::move(name)), image_(std::move(image)) {}

bool Texture2D::LoadImage(std::span<const std::uint8_t> png, std::string* error) {
  std::optional<Bitmap> decoded = PngCodec::Decode(png, error);
  if (!decoded) return false;
  image_ = std::move(*decoded);
  return true;
}

std::optional<Bytes> Texture2D::EncodeToPNG(std::string* error) const { return PngCodec::Encode(image_, error); }

}  // namespace nuvo

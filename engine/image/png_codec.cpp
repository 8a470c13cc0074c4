#include "engine/image/png_codec.h"

#include <png.h>

#include <cstring>

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::uint32_t ReadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Frees the simplified-API state whichever way a decode or encode ends.
struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

}  // namespace

bool PngCodec::ReadSize(std::span<const std::uint8_t> png, int& width, int& height) {
  // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4).
  if (png.size() < 24 || png_sig_cmp(png.data(), 0, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return false;
  const std::uint32_t w = ReadBigEndian(png.data() + 16);
  const std::uint32_t h = ReadBigEndian(png.data() + 20);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

std::optional<Bitmap> PngCodec::Decode(std::span<const std::uint8_t> png, std::string* error) {
  int w = 0;
  int h = 0;
  if (!ReadSize(png, w, h)) {
    SetError(error, "not a PNG image");
    return std::nullopt;
  }
  if (w > kMaxSide || h > kMaxSide || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxPixels) {
    SetError(error, "PNG image too large: " + std::to_string(w) + "x" + std::to_string(h));
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&image};
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    SetError(error, std::string("cannot read PNG: ") + image.message);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Bitmap out(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    SetError(error, std::string("cannot decode PNG: ") + image.message);
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> PngCodec::Encode(const Bitmap& source, std::string* error) {
  if (!source.IsValid()) {
    SetError(error, "cannot encode an empty or malformed image as PNG");
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(source.width);
  image.height = static_cast<png_uint_32>(source.height);
  image.format = PNG_FORMAT_RGBA;
  ImageGuard guard{&image};
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(image, size, 0, source.pixels.data(), 0, nullptr) == 0) {
    SetError(error, std::string("cannot encode PNG: ") + image.message);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(size);
  if (png_image_write_to_memory(&image, bytes.data(), &size, 0, source.pixels.data(), 0, nullptr) == 0) {
    SetError(error, std::string("cannot encode PNG: ") + image.message);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace nuvo

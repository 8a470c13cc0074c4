#include "engine/image/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::uint32_t ReadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Frees the simplified-API state whichever way a decode ends.
struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

// Appends libpng's output to the growing buffer of an encode.
void AppendToBuffer(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // libpng's error jumps back to the encode; never from inside a catch block.
  if (!grown) png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

// libpng reports an encode failure through this; its text is kept for the error.
[[noreturn]] void EncodeFailed(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = message != nullptr ? message : "unknown libpng error";
  png_longjmp(png, 1);
}

void EncodeWarning(png_structp, png_const_charp) {}

// The one pass of an encode: everything with a destructor lives in the caller, so libpng's jump
// back on failure leaves nothing undestroyed.
bool WriteRows(png_structp png, png_infop info, const Bitmap& source, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(source.width), static_cast<png_uint_32>(source.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The pixels are sRGB (one sRGB chunk, as before).
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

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
  // One pass into a buffer that grows as libpng writes (asking the size first compresses twice).
  std::vector<std::uint8_t> bytes;
  bytes.reserve(source.pixels.size() / 8 + 1024);
  std::vector<png_bytep> rows(static_cast<std::size_t>(source.height));
  const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 4;
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(source.pixels.data() + y * rowBytes);
  std::string failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, EncodeFailed, EncodeWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    SetError(error, "cannot encode PNG: out of memory");
    return std::nullopt;
  }
  png_set_write_fn(png, &bytes, AppendToBuffer, NoFlush);
  const bool written = WriteRows(png, info, source, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!written) {
    SetError(error, "cannot encode PNG: " + failure);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace nuvo

/*
 * Converts between JPEG bytes and RGBA pixels through TurboJPEG. Both directions check their input
 * before opening a codec handle, which a unique_ptr then closes on every return. Decoding reads
 * the header first, so the size limits apply before the pixel buffer is allocated. A failure comes
 * back as nullopt, with the reason stored only if the caller passed a string.
 */
#include "engine/image/jpeg_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct BufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

bool JpegCodec::IsJpeg(std::span<const std::uint8_t> bytes) {
  // The size test comes first, so input shorter than three bytes is never indexed.
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<Bitmap> JpegCodec::Decode(std::span<const std::uint8_t> jpeg, std::string* error) {
  if (!IsJpeg(jpeg)) {
    SetError(error, "not a JPEG image");
    return std::nullopt;
  }
  Handle handle(tjInitDecompress());
  if (!handle) {
    SetError(error, "cannot start the JPEG decoder");
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                          &subsampling, &colorspace) != 0) {
    SetError(error, std::string("cannot read JPEG: ") + tjGetErrorStr2(handle.get()));
    return std::nullopt;
  }
  // Both sides can pass and the area still fail: 16384 x 4096 is exactly kMaxPixels and is
  // accepted, 16384 x 4097 is refused.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    SetError(error, "JPEG image too large: " + std::to_string(width) + "x" + std::to_string(height));
    return std::nullopt;
  }
  // The decoder is given a pitch of 0, meaning rows of width * 4 bytes without padding, which is
  // how Bitmap lays them out.
  Bitmap out(width, height);
  // A damaged or truncated stream still decodes into something with a warning; it is refused here
  // so that a broken file never passes for a picture.
  if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.pixels.data(), width,
                    0, height, TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0) {
    SetError(error, std::string("cannot decode JPEG: ") + tjGetErrorStr2(handle.get()));
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> JpegCodec::Encode(const Bitmap& image, int quality, std::string* error) {
  if (!image.IsValid()) {
    SetError(error, "cannot encode an empty or malformed image as JPEG");
    return std::nullopt;
  }
  Handle handle(tjInitCompress());
  if (!handle) {
    SetError(error, "cannot start the JPEG encoder");
    return std::nullopt;
  }
  // Starting from null makes TurboJPEG allocate the output itself, so it has to be released with
  // tjFree.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGBA, &buffer,
                                 &size, TJSAMP_420, std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  // Takes ownership before the result is checked, so a buffer left by a failed compression is
  // freed too.
  std::unique_ptr<unsigned char, BufferFree> owned(buffer);
  if (result != 0) {
    SetError(error, std::string("cannot encode JPEG: ") + tjGetErrorStr2(handle.get()));
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(buffer, buffer + size);
}

}  // namespace nuvo

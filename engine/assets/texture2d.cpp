/*
 * Holds a picture as one tightly packed buffer of 3 or 4 bytes per pixel and converts it to and
 * from float colours, RGBA bitmaps, PNG and JPEG files, and the current render target. The
 * buffer's length follows from width, height and format, so code that changes one of these
 * replaces or resizes the buffer too. Edits touch memory only: make them first, then call Apply,
 * which raises the revision. LoadImage does that last step itself.
 */
#include "engine/assets/texture2d.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/assets/pixel_source.h"
#include "engine/image/jpeg_codec.h"
#include "engine/image/png_codec.h"

namespace nuvo {
namespace {

// Rounds to nearest: 0.5 gives 127.5 and so 128, and a byte that went through ToFloat comes back
// unchanged. Without the clamp, 1.2 would give 306 and wrap to 50 in the cast.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

float ToFloat(std::uint8_t value) { return static_cast<float>(value) / 255.0f; }

// Each factor is widened before multiplying: 30000 x 30000 in RGBA32 needs 3,600,000,000 bytes,
// more than a 32-bit int holds.
std::size_t PixelBytes(int width, int height, TextureFormat format) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(BytesPerPixel(format));
}

}  // namespace

Texture2D::Texture2D(int width, int height, std::string name)
    : Texture2D(width, height, TextureFormat::RGBA32, false, std::move(name)) {}

// Members are initialised in declaration order, so pixels_ must stay declared after width_,
// height_ and format_: it is sized from their clamped values. A request for 0 x 5 gets a zeroed 1
// x 5 buffer.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, std::string name)
    : Object(std::move(name)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      format_(format),
      mipChain_(mipChain),
      pixels_(PixelBytes(width_, height_, format_)) {}

Texture2D::Texture2D(std::string name, Bitmap image)
    : Object(std::move(name)),
      width_(std::max(image.width, 1)),
      height_(std::max(image.height, 1)),
      format_(TextureFormat::RGBA32) {
  // A bitmap that fails IsValid still gives a usable texture: zeroed pixels at the clamped size,
  // so buffer and dimensions agree.
  if (image.IsValid())
    pixels_ = std::move(image.pixels);
  else
    pixels_.resize(PixelBytes(width_, height_, format_));
}

int Texture2D::MipmapCount() const {
  if (!mipChain_) return 1;
  // Counts the halvings of the longer side down to 1: for 300 x 200, bit_width(300) is 9, matching
  // 300, 150, 75, 37, 18, 9, 4, 2, 1.
  return std::bit_width(static_cast<unsigned>(std::max(width_, height_)));
}

// This clamp gives GetPixel and SetPixel their edge behaviour. In a 4 x 4 RGBA32 texture (9, 1)
// becomes (3, 1), at byte (1 * 4 + 3) * 4 = 28.
std::size_t Texture2D::Offset(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
         static_cast<std::size_t>(BytesPerPixel(format_));
}

Bitmap Texture2D::GetImage() const {
  if (format_ == TextureFormat::RGBA32) {
    Bitmap out;
    out.width = width_;
    out.height = height_;
    out.pixels = pixels_;
    return out;
  }
  Bitmap out(width_, height_);
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  for (std::size_t i = 0; i < count; ++i) {
    out.pixels[i * 4] = pixels_[i * 3];
    out.pixels[i * 4 + 1] = pixels_[i * 3 + 1];
    out.pixels[i * 4 + 2] = pixels_[i * 3 + 2];
    out.pixels[i * 4 + 3] = 255;
  }
  return out;
}

bool Texture2D::SetPixelData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != pixels_.size()) return false;
  std::copy(bytes.begin(), bytes.end(), pixels_.begin());
  return true;
}

std::vector<Color> Texture2D::GetPixels() const {
  const int bpp = BytesPerPixel(format_);
  std::vector<Color> out(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = pixels_.data() + i * static_cast<std::size_t>(bpp);
    out[i] = Color{ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), bpp == 4 ? ToFloat(p[3]) : 1.0f};
  }
  return out;
}

bool Texture2D::SetPixels(std::span<const Color> colors) {
  if (colors.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
  const int bpp = BytesPerPixel(format_);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    std::uint8_t* p = pixels_.data() + i * static_cast<std::size_t>(bpp);
    p[0] = ToByte(colors[i].r);
    p[1] = ToByte(colors[i].g);
    p[2] = ToByte(colors[i].b);
    if (bpp == 4) p[3] = ToByte(colors[i].a);
  }
  return true;
}

Color Texture2D::GetPixel(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + Offset(x, y);
  return Color{ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), format_ == TextureFormat::RGBA32 ? ToFloat(p[3]) : 1.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  std::uint8_t* p = pixels_.data() + Offset(x, y);
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  if (format_ == TextureFormat::RGBA32) p[3] = ToByte(color.a);
}

bool Texture2D::Resize(int width, int height) {
  if (width < 1 || height < 1) return false;
  width_ = width;
  height_ = height;
  // A new buffer rather than assign(): a texture made smaller (a scaled capture) gives its memory back.
  pixels_ = std::vector<std::uint8_t>(PixelBytes(width_, height_, format_), 0);
  return true;
}

void Texture2D::Apply(bool updateMipmaps) {
  updateMipmaps_ = updateMipmaps;
  ++revision_;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, std::string* error) {
  if (JpegCodec::IsJpeg(bytes)) {
    std::optional<Bitmap> decoded = JpegCodec::Decode(bytes, error);
    // No member has been written yet, which is what keeps the old picture when decoding fails; the
    // PNG branch follows the same order.
    if (!decoded) return false;
    width_ = decoded->width;
    height_ = decoded->height;
    format_ = TextureFormat::RGB24;
    pixels_.resize(PixelBytes(width_, height_, format_));
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // The decoded bitmap has four bytes per pixel; the fourth is dropped because RGB24 stores no
    // alpha.
    for (std::size_t i = 0; i < count; ++i)
      std::copy_n(decoded->pixels.data() + i * 4, 3, pixels_.data() + i * 3);
  } else {
    std::optional<Bitmap> decoded = PngCodec::Decode(bytes, error);
    if (!decoded) return false;
    width_ = decoded->width;
    height_ = decoded->height;
    format_ = TextureFormat::RGBA32;
    pixels_ = std::move(decoded->pixels);
  }
  Apply();
  return true;
}

std::optional<Bytes> Texture2D::EncodeToPNG(std::string* error) const { return PngCodec::Encode(GetImage(), error); }

std::optional<Bytes> Texture2D::EncodeToJPG(int quality, std::string* error) const {
  return JpegCodec::Encode(GetImage(), quality, error);
}

bool Texture2D::ReadPixels(const Rect& source, int destX, int destY, std::string* error) {
  PixelSource* target = PixelSource::Current();
  if (target == nullptr) {
    if (error != nullptr) *error = "cannot read pixels: nothing is rendering";
    return false;
  }
  // The rectangle, clipped to the render target and to this texture.
  int x0 = static_cast<int>(std::lround(source.x));
  int y0 = static_cast<int>(std::lround(source.y));
  int x1 = x0 + static_cast<int>(std::lround(source.width));
  int y1 = y0 + static_cast<int>(std::lround(source.height));
  // A source corner left of or above the target moves inward, and the destination moves with it so
  // that pixels keep their place. With source.x -10, width 50 and destX 5, x0 becomes 0 and destX
  // 15, while x1 stays 40.
  const int shiftX = std::max(0, -x0);
  const int shiftY = std::max(0, -y0);
  x0 += shiftX;
  y0 += shiftY;
  destX += shiftX;
  destY += shiftY;
  // A negative destination skips source pixels instead: x0 10 with destX -4 becomes x0 14 with
  // destX 0.
  if (destX < 0) x0 -= destX, destX = 0;
  if (destY < 0) y0 -= destY, destY = 0;
  // The far edges are clipped last because they depend on the final x0 and destX. In a texture 32
  // wide, the first example ends at x1 = 0 + (32 - 15) = 17.
  x1 = std::min({x1, target->TargetWidth(), x0 + (width_ - destX)});
  y1 = std::min({y1, target->TargetHeight(), y0 + (height_ - destY)});
  // No overlap counts as success and changes nothing; a destX at or past the texture's width also
  // ends here.
  if (x1 <= x0 || y1 <= y0) return true;
  std::vector<std::uint8_t> rgba;
  if (!target->Read(x0, y0, x1 - x0, y1 - y0, rgba, error)) return false;
  const int bpp = BytesPerPixel(format_);
  const int w = x1 - x0;
  for (int row = 0; row < y1 - y0; ++row) {
    for (int col = 0; col < w; ++col) {
      // The target delivers RGBA rows without padding, so copying bpp bytes drops the alpha for an
      // RGB24 texture.
      const std::uint8_t* from = rgba.data() + (static_cast<std::size_t>(row) * w + col) * 4;
      std::copy_n(from, bpp, pixels_.data() + Offset(destX + col, destY + row));
    }
  }
  return true;
}

}  // namespace nuvo

#pragma once
// A texture: width, height, a pixel format (RGB24 or RGBA32) and its pixels in memory, rows top to
// bottom. Made at run time (captures, the scaler) or loaded from PNG or JPEG bytes (bundles).
// Pixel changes reach the GPU when `Apply` is called; the renderer uploads what `Apply` marked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset_type.h"
#include "engine/assets/rect.h"
#include "engine/assets/texture_format.h"
#include "engine/core/object.h"
#include "engine/image/bitmap.h"
#include "engine/io/bytes.h"
#include "engine/core/math/color.h"

namespace nuvo {

class Texture2D : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Texture2D;

  // A transparent black RGBA32 texture of the given size (sizes below 1 count as 1).
  Texture2D(int width, int height, std::string name = {});
  // Black (and, for RGBA32, transparent) pixels; one mip level unless `mipChain`.
  Texture2D(int width, int height, TextureFormat format, bool mipChain, std::string name = {});
  // An RGBA32 texture holding the picture.
  Texture2D(std::string name, Bitmap image);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureFormat Format() const { return format_; }
  // 1 unless made with a mip chain: then down to 1x1.
  int MipmapCount() const;

  // The pixels as RGBA8 (alpha 255 for RGB24), rows top to bottom.
  Bitmap GetImage() const;

  // Pixel bytes in the texture's format, rows top to bottom.
  std::span<const std::uint8_t> GetPixelData() const { return pixels_; }
  std::span<std::uint8_t> MutablePixelData() { return pixels_; }
  // Replaces every pixel; false (texture unchanged) when the size is not width * height * bytes per pixel.
  bool SetPixelData(std::span<const std::uint8_t> bytes);

  // Four-float colours (0..1), rows top to bottom; alpha reads 1 for RGB24.
  std::vector<Color> GetPixels() const;
  // False (texture unchanged) when the count is not width * height. Values are clamped to 0..1.
  bool SetPixels(std::span<const Color> colors);
  // A pixel by column and row from the top-left; coordinates outside are clamped to the edge.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);

  // New size, same format and mip setting; the pixels become black (transparent for RGBA32).
  // False (unchanged) for a size below 1.
  bool Resize(int width, int height);

  // Marks the pixels for upload to the GPU; the renderer uploads before the texture is next drawn.
  void Apply(bool updateMipmaps = true);
  // Grows with every `Apply`; the GPU copy is current while it matches.
  std::uint64_t Revision() const { return revision_; }
  bool UpdateMipmaps() const { return mipChain_ && updateMipmaps_; }

  // Replaces size, format and pixels with those of a PNG (RGBA32) or JPEG (RGB24) file; false (texture
  // unchanged) with `error` when it does not decode. The result is applied.
  bool LoadImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  std::optional<Bytes> EncodeToPNG(std::string* error = nullptr) const;
  // `quality` 1..100; JPEG keeps no alpha.
  std::optional<Bytes> EncodeToJPG(int quality = 75, std::string* error = nullptr) const;

  // Copies the rectangle `source` (pixels from the top-left) of the current render target into this
  // texture with its top-left at (destX, destY). The part falling outside either is skipped.
  // False with `error` when nothing is rendering or the target cannot be read.
  bool ReadPixels(const Rect& source, int destX, int destY, std::string* error = nullptr);

 private:
  std::size_t Offset(int x, int y) const;

  int width_;
  int height_;
  TextureFormat format_;
  bool mipChain_ = false;
  bool updateMipmaps_ = false;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t revision_ = 1;
};

}  // namespace nuvo

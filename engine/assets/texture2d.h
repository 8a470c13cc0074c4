#pragma once
// A texture in memory: width, height and RGBA8 pixels, from a PNG or made at run time (captures).

#include <optional>
#include <span>
#include <string>

#include "engine/assets/asset_type.h"
#include "engine/core/object.h"
#include "engine/image/bitmap.h"
#include "engine/io/bytes.h"

namespace nuvo {

class Texture2D : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Texture2D;

  // A transparent black texture of the given size (sizes below 1 count as 1).
  Texture2D(int width, int height, std::string name = {});
  Texture2D(std::string name, Bitmap image);

  int Width() const { return image_.width; }
  int Height() const { return image_.height; }
  const Bitmap& GetImage() const { return image_; }
  Bitmap& MutableImage() { return image_; }
  std::span<const std::uint8_t> Pixels() const { return image_.pixels; }

  // Replaces size and pixels with those of a PNG file; false (texture unchanged) when it does not decode.
  bool LoadImage(std::span<const std::uint8_t> png, std::string* error = nullptr);
  std::optional<Bytes> EncodeToPNG(std::string* error = nullptr) const;

 private:
  Bitmap image_;
};

}  // namespace nuvo

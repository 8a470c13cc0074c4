#pragma once
// QR codes to and from RGBA8 pictures.

#include <optional>
#include <string>
#include <string_view>

#include "engine/image/bitmap.h"

namespace nuvo {

class QrCodec {
 public:
  // A width × height picture of the QR code of `text` (UTF-8): black modules on white, opaque. The
  // writer's own error correction, quiet zone and character set apply (ISO-8859-1 when the text fits
  // it, otherwise UTF-8 marked in the code, so any text survives a round trip). None, with the reason,
  // when the text is too long for a QR code or its code does not fit the size asked for.
  static std::optional<Bitmap> Encode(std::string_view text, int width, int height, std::string* error = nullptr);

  // The text (UTF-8) of the first QR code found in the picture with the reader's default options;
  // none when there is no readable code.
  static std::optional<std::string> Decode(const Bitmap& image);
};

}  // namespace nuvo

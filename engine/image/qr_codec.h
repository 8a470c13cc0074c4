#pragma once
// QR codes to and from RGBA8 pictures.

#include <optional>
#include <string>
#include <string_view>

#include "engine/image/bitmap.h"

namespace nuvo {

class QrCodec {
 public:
  // Pictures larger than this on their longer side are read on a copy shrunk to it.
  static constexpr int kMaxDecodeSide = 2048;
  // The module that holds the QR library (ZXing), opened on the first code made or read
  // (qr_module.h); beside the executable, else the one the build made.
  static constexpr const char* kModuleFileName = "libholdfasts-qr.so";

  // A width × height picture of the QR code of `text`: black modules on white, opaque. The writer's
  // own error correction, quiet zone and character set apply (ISO-8859-1 when the text fits it,
  // otherwise UTF-8 marked in the code). Bytes that are no plain text (invalid UTF-8, a NUL or
  // another control character) go in byte mode marked binary. Any text or bytes survive a round
  // trip. None, with the reason, when the text is too long for a QR code, its code does not fit
  // the size asked for or the QR module cannot be opened.
  static std::optional<Bitmap> Encode(std::string_view text, int width, int height, std::string* error = nullptr);

  // The text (UTF-8; the bytes as written for a binary code) of the first QR code found in the
  // picture with the reader's default options; none when there is no readable code, or, with the
  // reason in `error`, when the QR module cannot be opened. A picture larger than kMaxDecodeSide is
  // read on a copy shrunk to it (area averaged, grey).
  static std::optional<std::string> Decode(const Bitmap& image, std::string* error = nullptr);
};

}  // namespace nuvo

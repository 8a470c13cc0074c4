#pragma once
// What the QR module (libholdfasts-qr.so, the one file that links ZXing) provides to QrCodec, which
// opens it on the first code made or read: a start that makes or reads no QR code does not load the
// QR library. Both sides are built by the same build, so the interface passes the standard library's
// types as they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nuvo {

// How the text goes into the code.
enum class QrCharacters : int {
  Latin1 = 0,  // the writer's default: every character is in ISO-8859-1
  Utf8 = 1,    // UTF-8, announced in the code
  Bytes = 2,   // byte mode marked binary: each byte one character, as it is
};

// One module per pixel of the picture asked for: true is dark.
struct QrMatrix {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
};

// What the reader found in a picture.
struct QrReading {
  bool found = false;
  bool binary = false;   // the content is binary data, not text
  bool hasEci = false;   // the code names its character set
  std::string bytes;     // the content's bytes as stored
  std::string text;      // the content as UTF-8 text
};

}  // namespace nuvo

extern "C" {
// The code of `text` drawn into at least width x height modules (the matrix may come back larger
// when the code needs more); false, with the writer's reason in `error`, when it cannot be made.
bool holdfasts_qr_encode(const std::string& text, nuvo::QrCharacters characters, int width, int height,
                         nuvo::QrMatrix& matrix, std::string& error);
// Reads the first code of a picture of `channels` bytes a pixel (1: grey, 4: RGBX), rows top first.
void holdfasts_qr_decode(const std::uint8_t* pixels, int width, int height, int channels, nuvo::QrReading& reading);
}

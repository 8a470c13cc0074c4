#include "engine/image/qr_codec.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <algorithm>
#include <exception>

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// True when every character of the UTF-8 text is in ISO-8859-1, the writer's default character set.
bool FitsLatin1(std::string_view text) {
  const std::wstring wide = ZXing::TextUtfEncoding::FromUtf8(std::string(text));
  return std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return static_cast<unsigned>(c) <= 0xFF; });
}

}  // namespace

std::optional<Bitmap> QrCodec::Encode(std::string_view text, int width, int height, std::string* error) {
  if (width < 1 || height < 1) {
    SetError(error, "QR picture size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
    return std::nullopt;
  }
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  // The writer's default character set is ISO-8859-1 and turns every other character into '?';
  // such text is written as UTF-8, which the code then announces so that readers decode it as such.
  if (!FitsLatin1(text)) writer.setEncoding(ZXing::CharacterSet::UTF8);
  ZXing::BitMatrix matrix;
  try {
    matrix = writer.encode(std::string(text), width, height);
  } catch (const std::exception& e) {
    SetError(error, std::string("cannot make a QR code of this text: ") + e.what());
    return std::nullopt;
  }
  if (matrix.width() != width || matrix.height() != height) {
    SetError(error, "the QR code of this text needs at least " + std::to_string(matrix.width()) + "x" +
                        std::to_string(matrix.height()) + " pixels, not " + std::to_string(width) + "x" +
                        std::to_string(height));
    return std::nullopt;
  }
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = out.Pixel(x, y);
      const std::uint8_t v = matrix.get(x, y) ? 0 : 255;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return out;
}

std::optional<std::string> QrCodec::Decode(const Bitmap& image) {
  if (!image.IsValid()) return std::nullopt;
  const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::RGBX);
  const ZXing::Result result = ZXing::ReadBarcode(view);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

}  // namespace nuvo

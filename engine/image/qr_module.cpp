// The QR module: ZXing's writer and reader behind the two entry points of qr_module.h, built into
// libholdfasts-qr.so beside holdfasts so that nothing else links ZXing.
#include "engine/image/qr_module.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/ByteArray.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/Content.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

// Keeps the entry points findable by name even when the module is compiled with hidden visibility.
#define HOLDFASTS_QR_EXPORT __attribute__((visibility("default")))

// A standard exception from the writer becomes a false return with its message in `error`;
// `matrix` is filled only once encoding has succeeded.
extern "C" HOLDFASTS_QR_EXPORT bool holdfasts_qr_encode(const std::string& text, nuvo::QrCharacters characters,
                                                        int width, int height, nuvo::QrMatrix& matrix,
                                                        std::string& error) {
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  ZXing::BitMatrix bits;
  try {
    if (characters == nuvo::QrCharacters::Bytes) {
      writer.setEncoding(ZXing::CharacterSet::BINARY);
      std::wstring bytes;
      bytes.reserve(text.size());
      // Going through unsigned char keeps byte 0xE9 at 233; where char is signed, widening it
      // directly would give -23.
      for (const char c : text) bytes.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
      bits = writer.encode(bytes, width, height);
    } else {
      // Latin1 sets nothing and so keeps the writer's default character set.
      if (characters == nuvo::QrCharacters::Utf8) writer.setEncoding(ZXing::CharacterSet::UTF8);
      bits = writer.encode(text, width, height);
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // The size comes from the result, not from the arguments: QrCodec::Encode compares the two to
  // notice a code that needs more room.
  matrix.width = bits.width();
  matrix.height = bits.height();
  matrix.dark.assign(static_cast<std::size_t>(matrix.width) * static_cast<std::size_t>(matrix.height), false);
  for (int y = 0; y < matrix.height; ++y)
    for (int x = 0; x < matrix.width; ++x)
      matrix.dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(matrix.width) + static_cast<std::size_t>(x)] =
          bits.get(x, y);
  return true;
}

extern "C" HOLDFASTS_QR_EXPORT void holdfasts_qr_decode(const std::uint8_t* pixels, int width, int height,
                                                        int channels, nuvo::QrReading& reading) {
  // Every channel count but 1 is read as four bytes a pixel with the fourth ignored, so
  // transparency plays no part in the reading.
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(pixels, width, height, channels == 1 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::RGBX));
  // Clears what an earlier reading left, so without a valid code the caller sees `found` false and
  // empty strings.
  reading = {};
  if (!result.isValid()) return;
  reading.found = true;
  // QrCodec::Decode weighs this flag together with hasEci to choose between the raw bytes and the
  // text.
  reading.binary = result.contentType() == ZXing::ContentType::Binary;
  reading.hasEci = result.hasECI();
  const ZXing::ByteArray& bytes = result.bytes();
  reading.bytes.assign(bytes.begin(), bytes.end());
  reading.text = result.text();
}

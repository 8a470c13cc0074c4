#include "engine/image/qr_codec.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/ByteArray.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/Content.h>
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

// True for well-formed UTF-8 (no stray continuation byte, no cut or overlong sequence, no
// surrogate, nothing past U+10FFFF).
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// A NUL, a line break or another control character: the reader takes such a code for binary data.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// True when every character of the UTF-8 text is in ISO-8859-1, the writer's default character set.
bool FitsLatin1(std::string_view text) {
  const std::wstring wide = ZXing::TextUtfEncoding::FromUtf8(std::string(text));
  return std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return static_cast<unsigned>(c) <= 0xFF; });
}

// The picture's brightness, shrunk by area averaging so that its longer side is `longest` pixels:
// every source pixel counts once, so thin modules stay as dark as their share of the area.
std::vector<std::uint8_t> ShrunkLuminance(const Bitmap& image, int longest, int& width, int& height) {
  const double scale = static_cast<double>(longest) / std::max(image.width, image.height);
  width = std::max(1, static_cast<int>(image.width * scale + 0.5));
  height = std::max(1, static_cast<int>(image.height * scale + 0.5));
  // Sums per destination column for the destination row being gathered.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width));
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(width));
  std::vector<int> column(static_cast<std::size_t>(image.width));
  for (int x = 0; x < image.width; ++x)
    column[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * width / image.width);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  int sy = 0;
  for (int dy = 0; dy < height; ++dy) {
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    // Source rows up to the next destination row's start; at least one each.
    const int rowEnd = std::min(image.height, std::max(sy + 1, static_cast<int>(static_cast<long long>(dy + 1) *
                                                                                 image.height / height)));
    for (; sy < rowEnd; ++sy) {
      const std::uint8_t* p = image.Pixel(0, sy);
      for (int x = 0; x < image.width; ++x, p += 4) {
        const auto dx = static_cast<std::size_t>(column[static_cast<std::size_t>(x)]);
        sums[dx] += (p[0] * 306u + p[1] * 601u + p[2] * 117u) >> 10;
        ++counts[dx];
      }
    }
    for (int dx = 0; dx < width; ++dx) {
      const auto i = static_cast<std::size_t>(dx);
      out[static_cast<std::size_t>(dy) * static_cast<std::size_t>(width) + i] =
          static_cast<std::uint8_t>(counts[i] == 0 ? 255 : sums[i] / counts[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<Bitmap> QrCodec::Encode(std::string_view text, int width, int height, std::string* error) {
  if (width < 1 || height < 1) {
    SetError(error, "QR picture size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive");
    return std::nullopt;
  }
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  ZXing::BitMatrix matrix;
  try {
    if (!IsUtf8(text) || HasControlCharacter(text)) {
      // Bytes that are no plain text (invalid UTF-8, a NUL, control characters) go in byte mode as
      // they are, marked binary, so that they read back byte for byte: one character a byte.
      writer.setEncoding(ZXing::CharacterSet::BINARY);
      std::wstring bytes;
      bytes.reserve(text.size());
      for (const char c : text) bytes.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
      matrix = writer.encode(bytes, width, height);
    } else {
      // The writer's default character set is ISO-8859-1 and turns every other character into '?';
      // such text is written as UTF-8, which the code then announces so that readers decode it as such.
      if (!FitsLatin1(text)) writer.setEncoding(ZXing::CharacterSet::UTF8);
      matrix = writer.encode(std::string(text), width, height);
    }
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
  ZXing::Result result;
  if (std::max(image.width, image.height) > kMaxDecodeSide) {
    // A huge picture is read on a shrunk grey copy: the reader's cost grows with the area (an
    // 8000 x 8000 texture took gigabytes and seconds in one frame), and a code that fills it is
    // still plenty large at this size.
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> grey = ShrunkLuminance(image, kMaxDecodeSide, width, height);
    result = ZXing::ReadBarcode(ZXing::ImageView(grey.data(), width, height, ZXing::ImageFormat::Lum));
  } else {
    result = ZXing::ReadBarcode(ZXing::ImageView(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::RGBX));
  }
  if (!result.isValid()) return std::nullopt;
  // Binary content is handed back as its bytes when it was marked so (our byte-mode codes) or is
  // UTF-8 already; text is handed back as UTF-8 in whatever character set the code used.
  if (result.contentType() == ZXing::ContentType::Binary) {
    const ZXing::ByteArray& bytes = result.bytes();
    std::string raw(bytes.begin(), bytes.end());
    if (result.hasECI() || IsUtf8(raw)) return raw;
  }
  return result.text();
}

}  // namespace nuvo

#include "engine/image/qr_codec.h"

#include <algorithm>
#include <memory>

#include "engine/core/on_demand_library.h"
#include "engine/image/qr_module.h"

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The QR module's entry points, bound on the first code made or read.
struct QrModule {
  decltype(&holdfasts_qr_encode) encode = nullptr;
  decltype(&holdfasts_qr_decode) decode = nullptr;
};

// The module, or null with the reason in `error` when it cannot be opened.
const QrModule* Module(std::string* error) {
  static QrModule module;
  static OnDemandLibrary library(
      "the QR module", {OnDemandLibrary::BesideExecutable(QrCodec::kModuleFileName, HOLDFASTS_QR_MODULE)},
      "install libzxing2, and keep " + std::string(QrCodec::kModuleFileName) + " beside holdfasts",
      [](const OnDemandLibrary& l, std::string* why) {
        return l.Bind(module.encode, "holdfasts_qr_encode", why) && l.Bind(module.decode, "holdfasts_qr_decode", why);
      });
  return library.Load(error) ? &module : nullptr;
}

// Each character of well-formed UTF-8 text, in order; false as soon as `each` is.
template <typename Each>
bool ForEachCharacter(std::string_view text, Each each) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1, code = lead;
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
    if (!each(code)) return false;
    i += length;
  }
  return true;
}

// True for well-formed UTF-8 (no stray continuation byte, no cut or overlong sequence, no
// surrogate, nothing past U+10FFFF).
bool IsUtf8(std::string_view text) {
  return ForEachCharacter(text, [](char32_t) { return true; });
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
  return ForEachCharacter(text, [](char32_t code) { return code <= 0xFF; });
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
  std::string why;
  const QrModule* module = Module(&why);
  if (module == nullptr) {
    SetError(error, "cannot make a QR code: " + why);
    return std::nullopt;
  }
  // Bytes that are no plain text (invalid UTF-8, a NUL, control characters) go in byte mode as they
  // are, marked binary, so that they read back byte for byte: one character a byte. The writer's
  // default character set is ISO-8859-1 and turns every other character into '?': such text is
  // written as UTF-8, which the code then announces so that readers decode it as such.
  const QrCharacters characters = !IsUtf8(text) || HasControlCharacter(text) ? QrCharacters::Bytes
                                  : FitsLatin1(text)                         ? QrCharacters::Latin1
                                                                             : QrCharacters::Utf8;
  QrMatrix matrix;
  if (!module->encode(std::string(text), characters, width, height, matrix, why)) {
    SetError(error, "cannot make a QR code of this text: " + why);
    return std::nullopt;
  }
  if (matrix.width != width || matrix.height != height) {
    SetError(error, "the QR code of this text needs at least " + std::to_string(matrix.width) + "x" +
                        std::to_string(matrix.height) + " pixels, not " + std::to_string(width) + "x" +
                        std::to_string(height));
    return std::nullopt;
  }
  Bitmap out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = out.Pixel(x, y);
      const bool dark = matrix.dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      const std::uint8_t v = dark ? 0 : 255;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return out;
}

std::optional<std::string> QrCodec::Decode(const Bitmap& image, std::string* error) {
  if (!image.IsValid()) return std::nullopt;
  std::string why;
  const QrModule* module = Module(&why);
  if (module == nullptr) {
    SetError(error, "cannot read QR codes: " + why);
    return std::nullopt;
  }
  QrReading reading;
  if (std::max(image.width, image.height) > kMaxDecodeSide) {
    // A huge picture is read on a shrunk grey copy: the reader's cost grows with the area (an
    // 8000 x 8000 texture took gigabytes and seconds in one frame), and a code that fills it is
    // still plenty large at this size.
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> grey = ShrunkLuminance(image, kMaxDecodeSide, width, height);
    module->decode(grey.data(), width, height, 1, reading);
  } else {
    module->decode(image.pixels.data(), image.width, image.height, 4, reading);
  }
  if (!reading.found) return std::nullopt;
  // Binary content is handed back as its bytes when it was marked so (our byte-mode codes) or is
  // UTF-8 already; text is handed back as UTF-8 in whatever character set the code used.
  if (reading.binary && (reading.hasEci || IsUtf8(reading.bytes))) return reading.bytes;
  return reading.text;
}

}  // namespace nuvo

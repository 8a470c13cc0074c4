/*
 * Converts a 16-byte hash to and from hexadecimal text, two digits per byte with the high half
 * first, so Parse reads back exactly what ToString writes.
 */
#include "engine/assets/hash128.h"

namespace nuvo {

bool Hash128::IsValid() const {
  for (const std::uint8_t b : bytes) {
    if (b != 0) return true;
  }
  return false;
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[i * 2] = kDigits[bytes[i] >> 4];
    text[i * 2 + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::optional<Hash128> Hash128::Parse(std::string_view text) {
  // The exact length keeps text[i * 2 + 1] inside the view for all 16 bytes.
  if (text.size() != 32) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Hash128 hash;
  for (std::size_t i = 0; i < hash.bytes.size(); ++i) {
    const int hi = digit(text[i * 2]);
    const int lo = digit(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Both digits are 0 to 15 here, so "a7" gives 10 * 16 + 7 = 167.
    hash.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return hash;
}

}  // namespace nuvo

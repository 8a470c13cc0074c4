#pragma once
// A 128-bit content hash, written as 32 lower-case hexadecimal digits; all zero means "none".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuvo {

struct Hash128 {
  std::array<std::uint8_t, 16> bytes{};

  bool IsValid() const;  // not all zero
  std::string ToString() const;
  // 32 hexadecimal digits in either case; anything else gives none.
  static std::optional<Hash128> Parse(std::string_view text);
  bool operator==(const Hash128&) const = default;
};

}  // namespace nuvo

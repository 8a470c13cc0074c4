#pragma once
// A colour of four bytes (red, green, blue, alpha), as mesh vertices carry it.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math/color.h"

namespace nuvo {

struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color32&) const = default;

  // Each channel rounded from 0..1 (clamped).
  static Color32 From(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
  }
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  // a + (b - a) * t per channel, t clamped to 0..1, truncated to a byte.
  static Color32 Lerp(const Color32& from, const Color32& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](std::uint8_t x, std::uint8_t y) {
      return static_cast<std::uint8_t>(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
  }
};

}  // namespace nuvo

#pragma once
// Colours as scene and prefab documents write them: a colour is [r, g, b] or [r, g, b, a] of floats
// 0..1 (alpha 1 when left out); a 32-bit colour the same with bytes 0..255 (alpha 255).

#include <nlohmann/json.hpp>

#include "engine/core/math/color.h"
#include "engine/core/math/color32.h"

namespace nuvo {

class DocumentColors {
 public:
  // The colour a value gives, or `fallback` when it is no colour.
  static Color ToColor(const nlohmann::json& value, Color fallback);
  // Sets `out` from the field `key` when present; a value that is no 32-bit colour keeps `out` and
  // logs one warning line naming the field.
  static void ReadColor(const nlohmann::json& fields, const char* key, Color& out);
  static void ReadColor32(const nlohmann::json& fields, const char* key, Color32& out);
};

}  // namespace nuvo

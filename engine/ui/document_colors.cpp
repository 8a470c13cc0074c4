/*
 * Converts JSON arrays to colours, checking length and element types before any conversion, so a
 * malformed value yields the colour the caller already holds.
 */
#include "engine/ui/document_colors.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"

namespace nuvo {

using nlohmann::json;

Color DocumentColors::ToColor(const json& value, Color fallback) {
  // Elements past the fourth are ignored but must still be numbers; [1, 0.5, 0] gets alpha 1.
  if (!value.is_array() || value.size() < 3 ||
      !std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_number(); }))
    return fallback;
  Color c;
  c.r = value[0].get<float>();
  c.g = value[1].get<float>();
  c.b = value[2].get<float>();
  c.a = value.size() > 3 ? value[3].get<float>() : 1.0f;
  return c;
}

void DocumentColors::ReadColor(const json& fields, const char* key, Color& out) {
  const auto it = fields.find(key);
  if (it != fields.end()) out = ToColor(*it, out);
}

void DocumentColors::ReadColor32(const json& fields, const char* key, Color32& out) {
  const auto it = fields.find(key);
  if (it == fields.end()) return;
  // Stricter than ToColor: only three or four integers pass. 255.0 is refused as a float, and 256
  // because the cast to a byte below would wrap it to 0.
  const bool bytes = it->is_array() && (it->size() == 3 || it->size() == 4) &&
                     std::all_of(it->begin(), it->end(), [](const json& v) {
                       return v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 255;
                     });
  if (!bytes) {
    Log::Warning("UI document: " + std::string(key) + " is not [r, g, b, a] bytes 0 to 255");
    return;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>((*it)[i].get<int>()); };
  out = {byte(0), byte(1), byte(2), it->size() == 4 ? byte(3) : std::uint8_t{255}};
}

}  // namespace nuvo

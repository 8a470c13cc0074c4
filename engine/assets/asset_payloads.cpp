/*
 * Converts sprite descriptors to and from JSON text, checks sprite rectangles against a texture
 * size and parses prefab documents. Failures come back as an empty optional with a reason, so JSON
 * exceptions do not leave ParsePrefab.
 */
#include "engine/assets/asset_payloads.h"

#include <cmath>

#include "engine/json/json.h"

namespace nuvo {

std::optional<SpritePayload> SpritePayload::Parse(std::string_view text, std::string* error) {
  std::optional<SpritePayload> sprite = Json::Read<SpritePayload>(text, error);
  if (!sprite || sprite->texture.empty()) {
    // Text that reads well but names no texture leaves no reason behind, so one is supplied; a
    // reason from the JSON reader is kept.
    if (error != nullptr && error->empty()) *error = "sprite descriptor has no texture";
    return std::nullopt;
  }
  return sprite;
}

std::string SpritePayload::ToText() const { return Json::Write(*this); }

bool SpritePayload::RectInside(const Rect& rect, int textureWidth, int textureHeight) {
  const float values[] = {rect.x, rect.y, rect.width, rect.height};
  for (const float v : values) {
    // NaN needs the isfinite test, since it would pass a plain "less than zero" check.
    if (!std::isfinite(v) || v < 0) return false;
  }
  // Touching the edge is allowed: x 96 with width 32 fits a texture 128 wide, x 97 does not.
  return rect.x + rect.width <= static_cast<float>(textureWidth) &&
         rect.y + rect.height <= static_cast<float>(textureHeight);
}

std::optional<nlohmann::json> ParsePrefab(std::string_view text, std::string& error) {
  try {
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end());
    if (document.is_object()) return document;
    error = "prefab is not a JSON object";
  } catch (const nlohmann::json::exception& e) {
    error = std::string("prefab is not valid JSON: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace nuvo

#pragma once
// The small JSON payloads of sprite and shader assets, shared by the bundle reader, the writer and
// the built-in resources. (Manifests and materials carry their own in their classes.)

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/rect.h"
#include "engine/json/json_record.h"

namespace nuvo {

// A sprite: the asset path of its texture, its rectangle in pixels and its pivot.
struct SpritePayload {
  std::string texture;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float pivotX = 0.5f;
  float pivotY = 0.5f;
  NUVO_JSON_FIELDS(SpritePayload, texture, x, y, width, height, pivotX, pivotY)

  static std::optional<SpritePayload> Parse(std::string_view text, std::string* error);
  std::string ToText() const;
  // Finite, not negative, and inside a texture of that size.
  static bool RectInside(const Rect& rect, int textureWidth, int textureHeight);
};

// A shader descriptor: its name and, for shaders the renderer compiles, its GLSL ES source
// (absent or empty: a name only).
struct ShaderPayload {
  std::string name;
  std::string source;
  NUVO_JSON_FIELDS(ShaderPayload, name, source)
};

// A prefab document: must be a JSON object. None (with the reason) otherwise.
std::optional<nlohmann::json> ParsePrefab(std::string_view text, std::string& error);

}  // namespace nuvo

// Script registration of Sprite: its texture and rectangle, and making one over a texture.

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/assets/asset_payloads.h"
#include "engine/assets/assets_lua.h"
#include "engine/assets/sprite.h"
#include "engine/lua/lua_class.h"

namespace nuvo {
namespace {

// A coordinate as a script wrote it: "12", "0.5", "-3", "1e+30", "nan".
std::string Number(float value) {
  if (std::isnan(value)) return "nan";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

void RegisterSpriteLua() {
  if (lua_detail::ClassSlot<Sprite>() != nullptr) return;  // registered elsewhere first
  LuaClass<Sprite> cls("Sprite");
  cls.Base<Object>();
  cls.NoConstruction()
      .Method("Texture", &Sprite::Texture)
      // Sprite.Create(texture[, x, y, width, height]): the whole texture unless a rectangle (pixels)
      // is given. The sprite does not own the texture: the script keeps it as long as it needs both.
      // The rectangle follows the rule a bundle's sprites follow: finite, not negative, inside the
      // texture; any other is a script error naming it.
      .StaticMethod("Create", [](Texture2D* texture, std::optional<float> x, std::optional<float> y,
                                 std::optional<float> width, std::optional<float> height) {
        const Rect rect{x.value_or(0), y.value_or(0), width.value_or(static_cast<float>(texture->Width())),
                        height.value_or(static_cast<float>(texture->Height()))};
        if (!SpritePayload::RectInside(rect, texture->Width(), texture->Height()))
          throw std::invalid_argument("the rectangle (x " + Number(rect.x) + ", y " + Number(rect.y) + ", width " +
                                      Number(rect.width) + ", height " + Number(rect.height) +
                                      ") is not inside the " + std::to_string(texture->Width()) + "x" +
                                      std::to_string(texture->Height()) +
                                      " texture (it must be finite, not negative and within the texture)");
        return std::make_shared<Sprite>(texture->Name(), texture, rect);
      });
}

}  // namespace nuvo

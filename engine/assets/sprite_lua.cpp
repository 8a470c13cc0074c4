// Script registration of Sprite: its texture and rectangle, and making one over a texture.

#include <memory>
#include <optional>

#include "engine/assets/assets_lua.h"
#include "engine/assets/sprite.h"
#include "engine/lua/lua_class.h"

namespace nuvo {

void RegisterSpriteLua() {
  static const bool registered = [] {
    if (lua_detail::ClassSlot<Sprite>() != nullptr) return true;  // registered elsewhere first
    RegisterTexture2DLua();
    LuaClass<Sprite> cls("Sprite");
    cls.Base<Object>();
    cls.NoConstruction()
        .Method("Texture", &Sprite::Texture)
        // Sprite.Create(texture[, x, y, width, height]): the whole texture unless a rectangle (pixels)
        // is given. The sprite does not own the texture: the script keeps it as long as it needs both.
        .StaticMethod("Create", [](Texture2D* texture, std::optional<float> x, std::optional<float> y,
                                   std::optional<float> width, std::optional<float> height) {
          const Rect rect{x.value_or(0), y.value_or(0), width.value_or(static_cast<float>(texture->Width())),
                          height.value_or(static_cast<float>(texture->Height()))};
          return std::make_shared<Sprite>(texture->Name(), texture, rect);
        });
    return true;
  }();
  (void)registered;
}

}  // namespace nuvo

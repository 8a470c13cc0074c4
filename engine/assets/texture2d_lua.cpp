// Script registration of Texture2D: its size, applying pixel changes, and encoding.

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/assets/assets_lua.h"
#include "engine/assets/texture2d.h"
#include "engine/io/bytes.h"
#include "engine/lua/lua_class.h"

namespace nuvo {
namespace {

// Turns an encoder's empty result into an exception carrying its message, so the bindings below
// return either bytes or an error. The bytes are moved out, not copied.
Bytes Encoded(std::optional<Bytes> bytes, const std::string& error) {
  if (!bytes) throw std::runtime_error(error);
  return std::move(*bytes);
}

}  // namespace

void RegisterTexture2DLua() {
  if (lua_detail::ClassSlot<Texture2D>() != nullptr) return;  // registered elsewhere first
  LuaClass<Texture2D> cls("Texture2D");
  cls.Base<Object>();
  cls.NoConstruction()
      .Hide("alphaIsTransparency")
      .Method("Width", &Texture2D::Width)
      .Method("Height", &Texture2D::Height)
      .Method("Apply", [](Texture2D& tex) { tex.Apply(); })
      .Method("EncodeToPNG",
              [](const Texture2D& tex) {
                std::string error;
                // The two arguments may be evaluated in either order; Encoded takes the message by
                // reference, so it still sees what the encoder wrote.
                return Encoded(tex.EncodeToPNG(&error), error);
              })
      .Method("EncodeToJPG", [](const Texture2D& tex, std::optional<int> quality) {
        std::string error;
        // A quality the script leaves out becomes 75, repeating the C++ default, which cannot
        // apply once the error pointer after it is passed.
        return Encoded(tex.EncodeToJPG(quality.value_or(75), &error), error);
      });
}

}  // namespace nuvo

// Script registration of Screen: the running screen's size and orientation, as scripts lay out by
// them, and the orientation's enumeration DisplayOrientation.

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_enum.h"
#include "engine/render/render_lua.h"
#include "engine/render/screen.h"

namespace nuvo {

void RegisterScreenLua() {
  if (lua_detail::ClassSlot<Screen>() != nullptr) return;  // registered elsewhere first
  LuaEnum<DisplayOrientation>("DisplayOrientation")
      .Value("Portrait", DisplayOrientation::Portrait)
      .Value("Landscape", DisplayOrientation::Landscape);
  LuaClass<Screen>("Screen")
      .StaticProperty("width", &Screen::Width)
      .StaticProperty("height", &Screen::Height)
      .StaticProperty("dpi", &Screen::Dpi)
      .StaticMethod("Orientation", &Screen::Orientation);
}

}  // namespace nuvo

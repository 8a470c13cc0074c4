// Script registration of Screen: the running screen's size, as scripts lay out by it.

#include "engine/lua/lua_class.h"
#include "engine/render/render_lua.h"
#include "engine/render/screen.h"

namespace nuvo {

void RegisterScreenLua() {
  static const bool registered = [] {
    if (lua_detail::ClassSlot<Screen>() != nullptr) return true;  // registered elsewhere first
    LuaClass<Screen>("Screen").StaticProperty("width", &Screen::Width).StaticProperty("height", &Screen::Height);
    return true;
  }();
  (void)registered;
}

}  // namespace nuvo

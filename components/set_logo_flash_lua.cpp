// Script registration of SetLogoFlash: its public fields (read at creation only).

#include "components/components_lua.h"
#include "components/set_logo_flash.h"
#include "engine/lua/lua_class.h"

void RegisterSetLogoFlashLua() {
  nuvo::LuaClass<SetLogoFlash>("SetLogoFlash")
      .Base<nuvo::Behaviour>()
      .Field("color", &SetLogoFlash::color)
      .Field("shader", &SetLogoFlash::shader)
      .Field("angle", &SetLogoFlash::angle)
      .Field("width", &SetLogoFlash::width)
      .Field("loopTime", &SetLogoFlash::loopTime)
      .Field("interval", &SetLogoFlash::interval);
}

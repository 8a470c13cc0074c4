// Script registration of GPSManager: its text control.

#include "platform/platform_lua.h"

#include "engine/lua/lua_class.h"
#include "engine/ui/ui_lua.h"
#include "platform/gps_manager.h"

void RegisterGPSManagerLua() {
  static const bool registered = [] {
    nuvo::RegisterUiTypesForLua();
    nuvo::LuaClass<GPSManager>("GPSManager").Base<nuvo::Behaviour>().Field("txt", &GPSManager::txt);
    return true;
  }();
  (void)registered;
}

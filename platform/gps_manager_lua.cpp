// Script registration of GPSManager: its text control.

#include "platform/platform_lua.h"

#include "engine/lua/lua_class.h"
#include "platform/gps_manager.h"

void RegisterGPSManagerLua() {
  nuvo::LuaClass<GPSManager>("GPSManager").Base<nuvo::Behaviour>().Field("txt", &GPSManager::txt);
}

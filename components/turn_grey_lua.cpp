// Script registration of TurnGrey: its grey material.

#include "components/components_lua.h"
#include "components/turn_grey.h"
#include "engine/lua/lua_class.h"

void RegisterTurnGreyLua() {
  nuvo::LuaClass<TurnGrey>("TurnGrey").Base<nuvo::Behaviour>().Field("grey", &TurnGrey::grey);
}

// Script registration of TextMaxWidth: CheckTheSize and the field MAX_WIDTH.

#include "components/components_lua.h"
#include "components/text_max_width.h"
#include "engine/lua/lua_class.h"

void RegisterTextMaxWidthLua() {
  nuvo::LuaClass<TextMaxWidth>("TextMaxWidth")
      .Base<nuvo::Behaviour>()
      .Method("CheckTheSize", &TextMaxWidth::CheckTheSize)
      .Field("MAX_WIDTH", &TextMaxWidth::MAX_WIDTH);
}

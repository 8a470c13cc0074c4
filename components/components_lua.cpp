#include "components/components_lua.h"

void RegisterGameComponentsLua() {
  RegisterTouchEventComLua();
  RegisterTextMaxWidthLua();
}

// Script registration of ControlAngleRimlight: its public fields.

#include "components/components_lua.h"
#include "components/control_angle_rimlight.h"
#include "engine/lua/lua_class.h"

// Gives scripts the three public fields; the component uses color and shader only in Awake, while
// the running routine reads Rate afresh.
void RegisterControlAngleRimlightLua() {
  nuvo::LuaClass<ControlAngleRimlight>("ControlAngleRimlight")
      .Base<nuvo::Behaviour>()
      .Field("color", &ControlAngleRimlight::color)
      .Field("shader", &ControlAngleRimlight::shader)
      .Field("Rate", &ControlAngleRimlight::Rate);
}

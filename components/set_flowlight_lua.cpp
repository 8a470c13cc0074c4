// Script registration of SetFlowlight: OnWaitAnim, SetShader and the public fields.

#include "components/components_lua.h"
#include "components/set_flowlight.h"
#include "engine/lua/lua_class.h"

// Scripts write these fields directly. A running sweep picks up changes on its next step because
// SetShader resends them, except for shader, which Awake reads once to create the material.
// Writing moveTime shifts the sweep until a restart sets it back to 0.
void RegisterSetFlowlightLua() {
  nuvo::LuaClass<SetFlowlight>("SetFlowlight")
      .Base<nuvo::Behaviour>()
      .Method("OnWaitAnim", &SetFlowlight::OnWaitAnim)
      .Method("SetShader", &SetFlowlight::SetShader)
      .Field("shader", &SetFlowlight::shader)
      .Field("color", &SetFlowlight::color)
      .Field("power", &SetFlowlight::power)
      .Field("speed", &SetFlowlight::speed)
      .Field("largeWidth", &SetFlowlight::largeWidth)
      .Field("littleWidth", &SetFlowlight::littleWidth)
      .Field("length", &SetFlowlight::length)
      .Field("skewRadio", &SetFlowlight::skewRadio)
      .Field("moveTime", &SetFlowlight::moveTime);
}

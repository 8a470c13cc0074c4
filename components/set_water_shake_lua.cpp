// Script registration of SetWaterShake: its public fields (read at creation only).

#include "components/components_lua.h"
#include "components/set_water_shake.h"
#include "engine/lua/lua_class.h"

void RegisterSetWaterShakeLua() {
  nuvo::LuaClass<SetWaterShake>("SetWaterShake")
      .Base<nuvo::Behaviour>()
      .Field("shader", &SetWaterShake::shader)
      .Field("magnitude", &SetWaterShake::magnitude)
      .Field("frequency", &SetWaterShake::frequency)
      .Field("inverseWaveLen", &SetWaterShake::inverseWaveLen)
      .Field("speed", &SetWaterShake::speed);
}

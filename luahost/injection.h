#pragma once
// One scene-object injection of a LuaBehaviour: the instance environment's entry `name` is set to
// the scene object `value` (nil when it is gone).

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"

struct Injection {
  std::string name;
  nuvo::Ref<nuvo::GameObject> value;
};

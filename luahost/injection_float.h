#pragma once
// One number injection of a LuaBehaviour: the instance environment's entry `name` is set to `value`.

#include <string>

struct InjectionFloat {
  std::string name;
  float value = 0;
};

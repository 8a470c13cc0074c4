#pragma once
// One text injection of a LuaBehaviour: the instance environment's entry `name` is set to `value`.

#include <string>

struct InjectionString {
  std::string name;
  std::string value;
};

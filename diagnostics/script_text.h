#pragma once
// The text of a script value, as the diagnostics read script globals and log arguments.

#include <string>

#include "engine/lua/lua_value.h"

class ScriptText {
 public:
  // A string as it is, a number in Lua's notation ("12", "1.5"); nil and every other type "".
  static std::string Of(const nuvo::LuaValue& value);
  // What Lua's tostring gives ("true", "table: 0x...", a __tostring result); nil gives "".
  // A failing __tostring gives "(" + type name + ")".
  static std::string ToString(const nuvo::LuaValue& value);
};

/*
 * Converts script values to text by two routes. Strings and numbers are formatted directly in C++,
 * a path both public methods share; tables, functions and other types run Lua's own tostring in a
 * protected call. A bracketed type name stands in when that call fails.
 */
#include "diagnostics/script_text.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace {

std::string NumberText(double number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, number);
  // Lua marks a float that reads like an integer: 2.0, not 2.
  if (std::strspn(buffer, "-0123456789") == std::strlen(buffer)) std::strcat(buffer, ".0");
  return buffer;
}

// luaL_tolstring may run a script's __tostring, which can raise an error, so it runs inside
// lua_pcall rather than directly.
int ToStringOnStack(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

}  // namespace

std::string ScriptText::Of(const nuvo::LuaValue& value) {
  switch (value.GetType()) {
    case nuvo::LuaValue::Type::String: return value.AsString();
    case nuvo::LuaValue::Type::Integer: return std::to_string(value.AsInteger());
    case nuvo::LuaValue::Type::Number: return NumberText(value.AsNumber());
    default: return {};
  }
}

std::string ScriptText::ToString(const nuvo::LuaValue& value) {
  switch (value.GetType()) {
    case nuvo::LuaValue::Type::Nil: return {};
    case nuvo::LuaValue::Type::Boolean: return value.AsBoolean() ? "true" : "false";
    case nuvo::LuaValue::Type::String:
    case nuvo::LuaValue::Type::Integer:
    case nuvo::LuaValue::Type::Number: return Of(value);
    default: break;
  }
  lua_State* L = value.Ref().State();
  const std::string fallback = std::string("(") + value.TypeName() + ")";
  if (L == nullptr) return fallback;
  const int top = lua_gettop(L);
  lua_pushcfunction(L, &ToStringOnStack);
  value.Push(L);
  std::string text = fallback;
  if (lua_pcall(L, 1, 1, 0) == LUA_OK) {
    std::size_t size = 0;
    // The text is copied with its length, which keeps embedded zero bytes, and before lua_settop
    // drops the value that owns it.
    const char* s = lua_tolstring(L, -1, &size);
    if (s != nullptr) text.assign(s, size);
  }
  lua_settop(L, top);
  return text;
}

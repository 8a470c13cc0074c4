/*
 * Gives the host checked access to script tables. The header's Get and Set call CheckedState, push
 * the key (and value), then pass control to GetProtected or SetProtected, which run the access
 * under lua_pcall and turn a failure into LuaError. Both leave extra stack slots behind, so their
 * callers hold a StackRestore.
 */
#include "engine/lua/lua_table.h"

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"

namespace nuvo {
namespace {

// [1] table, [2] key -> value, with metamethods.
int ProtectedGet(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

// [1] table, [2] key, [3] value, with metamethods.
int ProtectedSet(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

[[noreturn]] void ThrowCallFailure(lua_State* L) {
  std::string message = lua_detail::ErrorText(L, -1);
  throw LuaError(message, lua_detail::TakeTraceback(L));
}

}  // namespace

LuaTable::LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {
  // An empty reference passes, so nil on the stack gives an empty LuaTable instead of an error.
  if (!Empty() && Type() != LUA_TTABLE) throw LuaError("the script value is not a table");
}

LuaTable LuaTable::FromStack(lua_State* L, int index) { return LuaTable(LuaRef::FromStack(L, index)); }

lua_State* LuaTable::CheckedState() const {
  if (Empty()) throw LuaError("the table reference is empty");
  lua_State* L = State();
  if (L == nullptr) throw LuaError("the Lua environment of this table was disposed");
  // Set goes deepest: key, value, handler, function, table, key and value again take 7 slots.
  if (!lua_checkstack(L, 8)) throw LuaError("Lua stack overflow");
  return L;
}

void LuaTable::GetProtected(lua_State* L) const {
  // [-1] key
  const int key = lua_gettop(L);
  lua_pushcfunction(L, &lua_detail::MessageHandler);
  lua_pushcfunction(L, &ProtectedGet);
  Push(L);
  lua_pushvalue(L, key);
  int status = LUA_OK;
  {
    lua_detail::RunScope entry(L);  // a metamethod is script code
    // The handler sits right above the key: with the key at 3 it is at 4 and the function at 5.
    // The call replaces the function and its two arguments with the value.
    status = lua_pcall(L, 2, 1, key + 1);
  }
  if (status != LUA_OK) ThrowCallFailure(L);
  // [-1] value
}

void LuaTable::SetProtected(lua_State* L) const {
  // [-2] key, [-1] value
  const int value = lua_gettop(L);
  lua_pushcfunction(L, &lua_detail::MessageHandler);
  lua_pushcfunction(L, &ProtectedSet);
  Push(L);
  lua_pushvalue(L, value - 1);
  lua_pushvalue(L, value);
  int status = LUA_OK;
  {
    lua_detail::RunScope entry(L);  // a metamethod is script code
    status = lua_pcall(L, 3, 0, value + 1);
  }
  if (status != LUA_OK) ThrowCallFailure(L);
}

void LuaTable::SetMetatable(const LuaTable& metatable) const {
  lua_State* L = CheckedState();
  lua_detail::StackRestore restore(L);
  Push(L);
  if (metatable.Empty())
    lua_pushnil(L);
  else
    metatable.Push(L);
  // This sets the metatable directly, so a __metatable field does not block it as it would in a
  // script's setmetatable.
  lua_setmetatable(L, -2);
}

LuaTable LuaTable::Metatable() const {
  lua_State* L = CheckedState();
  lua_detail::StackRestore restore(L);
  Push(L);
  // Nothing is pushed when there is no metatable, so the top would still be the table itself.
  if (lua_getmetatable(L, -1) == 0) return LuaTable();
  return FromStack(L, -1);
}

std::size_t LuaTable::Length() const {
  lua_State* L = CheckedState();
  lua_detail::StackRestore restore(L);
  Push(L);
  return lua_rawlen(L, -1);
}

void LuaTable::ThrowMismatch(lua_State* L, const std::string& expected) {
  throw LuaError(std::string("the field holds a ") + luaL_typename(L, -1) + ", not a " + expected);
}

}  // namespace nuvo

/*
 * Allocates the userdata of host arrays and implements the metamethods they share. The ArrayBox
 * header and the vector lie in one block of Lua memory; a metamethod finds the box and reaches the
 * vector through its ArrayOps, which know the element type. Script positions count from 1 and
 * become 0-based here. An element operation reports failure as kRaise, and the Lua error is raised
 * only after it has returned.
 */
#include "engine/lua/lua_array.h"

#include <cstring>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"

namespace nuvo::lua_detail {
namespace {

// ops is null before the vector is constructed and again after ArrayGc, so both states are
// refused.
ArrayBox* CheckArray(lua_State* L) {
  ArrayBox* box = ToArrayBox(L, 1);
  if (box == nullptr || box->ops == nullptr) luaL_error(L, "not a host array");
  return box;
}

}  // namespace

ArrayBox* NewArrayBox(lua_State* L, std::size_t size, std::size_t align) {
  LuaCore& core = LuaCore::Of(L);
  void* memory = lua_newuserdatauv(L, sizeof(ArrayBox) + size + align, 0);  // [-1] array
  auto* box = ::new (memory) ArrayBox{};
  auto vec = reinterpret_cast<std::uintptr_t>(static_cast<char*>(memory) + sizeof(ArrayBox));
  // Rounds up to a multiple of align: with align 8, address 1004 becomes 1011 / 8 * 8 = 1008. The
  // extra align bytes allocated above leave room for this shift.
  vec = (vec + align - 1) / align * align;
  box->vec = reinterpret_cast<void*>(vec);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.arrayMetatableRef);
  lua_setmetatable(L, -2);
  return box;
}

int ArrayIndex(lua_State* L) {
  // [1] array, [2] key
  ArrayBox* box = CheckArray(L);
  const std::size_t size = box->ops->size(box->vec);
  int isInteger = 0;
  const lua_Integer i = lua_tointegerx(L, 2, &isInteger);
  // lua_tointegerx also converts strings, so the type test keeps "2" from being read as position
  // 2.
  if (isInteger != 0 && lua_type(L, 2) == LUA_TNUMBER) {
    if (i < 1 || static_cast<std::size_t>(i) > size) {
      lua_pushnil(L);  // past the end: nil, so that ipairs stops
      return 1;
    }
    const int n = box->ops->get(L, box->vec, static_cast<std::size_t>(i - 1));
    if (n == kRaise) return LuaCore::RaisePending(L);
    return n;
  }
  if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "Length") == 0) {
    lua_pushinteger(L, static_cast<lua_Integer>(size));
    return 1;
  }
  return luaL_error(L, "a host array is indexed by numbers from 1 (or .Length), not by '%s'", luaL_tolstring(L, 2, nullptr));
}

int ArrayNewIndex(lua_State* L) {
  // [1] array, [2] index, [3] value
  ArrayBox* box = CheckArray(L);
  const std::size_t size = box->ops->size(box->vec);
  int isInteger = 0;
  const lua_Integer i = lua_tointegerx(L, 2, &isInteger);
  // With three elements, position 4 appends and 5 raises.
  if (isInteger == 0 || lua_type(L, 2) != LUA_TNUMBER || i < 1 || static_cast<std::size_t>(i) > size + 1)
    return luaL_error(L, "host array index out of range (1 to %d)", static_cast<int>(size + 1));
  if (box->ops->set(L, box->vec, static_cast<std::size_t>(i - 1), 3) == kRaise) return LuaCore::RaisePending(L);
  return 0;
}

int ArrayLength(lua_State* L) {
  ArrayBox* box = CheckArray(L);
  lua_pushinteger(L, static_cast<lua_Integer>(box->ops->size(box->vec)));
  return 1;
}

int ArrayGc(lua_State* L) {
  ArrayBox* box = ToArrayBox(L, 1);
  if (box != nullptr && box->ops != nullptr) {
    const ArrayOps* ops = box->ops;
    // Cleared before the destructor runs, so a second call cannot destroy the vector again.
    box->ops = nullptr;
    ops->destroy(box->vec);
  }
  return 0;
}

int ArrayToString(lua_State* L) {
  ArrayBox* box = CheckArray(L);
  const int n = static_cast<int>(box->ops->size(box->vec));
  lua_pushfstring(L, "host array (%d)", n);
  return 1;
}

}  // namespace nuvo::lua_detail

#pragma once
// A host reference to a script table: read and write fields, set its metatable.
// Get and Set honour metamethods (__index, __newindex) and run them protected: a failing
// metamethod gives LuaError. RawGet and RawSet skip metamethods.

#include <lua.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/lua/lua_error.h"
#include "engine/lua/lua_ref.h"
#include "engine/lua/lua_traits_fwd.h"
#include "engine/lua/lua_value.h"

namespace nuvo {

class LuaTable : public LuaRef {
 public:
  LuaTable() = default;
  // Fails with LuaError when `ref` is not a table.
  explicit LuaTable(LuaRef ref);
  static LuaTable FromStack(lua_State* L, int index);

  template <class V = LuaValue, class K>
  V Get(const K& key) const {
    lua_State* L = CheckedState();
    lua_detail::StackRestore restore(L);
    PushKey(L, key);
    GetProtected(L);  // [-1] the value
    return Convert<V>(L);
  }
  template <class V = LuaValue, class K>
  V RawGet(const K& key) const {
    lua_State* L = CheckedState();
    lua_detail::StackRestore restore(L);
    Push(L);
    PushKey(L, key);
    lua_rawget(L, -2);
    return Convert<V>(L);
  }
  template <class K, class V>
  void Set(const K& key, const V& value) const {
    lua_State* L = CheckedState();
    lua_detail::StackRestore restore(L);
    PushKey(L, key);
    LuaTraits<std::decay_t<V>>::Push(L, value);
    SetProtected(L);
  }
  template <class K, class V>
  void RawSet(const K& key, const V& value) const {
    lua_State* L = CheckedState();
    lua_detail::StackRestore restore(L);
    Push(L);
    PushKey(L, key);
    LuaTraits<std::decay_t<V>>::Push(L, value);
    lua_rawset(L, -3);
  }

  // Sets (or, with an empty table, removes) the metatable.
  void SetMetatable(const LuaTable& metatable) const;
  // The metatable, or an empty LuaTable when there is none.
  LuaTable Metatable() const;
  // The raw length (# without __len).
  std::size_t Length() const;

 private:
  lua_State* CheckedState() const;
  static void PushKey(lua_State* L, std::string_view key) { lua_pushlstring(L, key.data(), key.size()); }
  static void PushKey(lua_State* L, const char* key) { lua_pushstring(L, key); }
  static void PushKey(lua_State* L, const std::string& key) { lua_pushlstring(L, key.data(), key.size()); }
  static void PushKey(lua_State* L, lua_Integer key) { lua_pushinteger(L, key); }
  static void PushKey(lua_State* L, int key) { lua_pushinteger(L, key); }
  // Nil and NaN cannot be keys: a clear failure instead of a Lua error.
  static void PushKey(lua_State* L, const LuaValue& key) {
    if (key.IsNil() || (key.GetType() == LuaValue::Type::Number && key.AsNumber() != key.AsNumber()))
      throw LuaError("a table key cannot be nil or NaN");
    key.Push(L);
  }
  // Stack: key -> value (through __index), run protected.
  void GetProtected(lua_State* L) const;
  // Stack: key, value -> (through __newindex), run protected.
  void SetProtected(lua_State* L) const;

  template <class V>
  static V Convert(lua_State* L) {
    // A missing table or function reads as an empty reference (check Empty()).
    if constexpr (std::is_base_of_v<LuaRef, V>)
      if (lua_isnil(L, -1)) return V();
    if (!LuaTraits<V>::Is(L, -1)) ThrowMismatch(L, LuaTraits<V>::Name());
    return LuaTraits<V>::To(L, -1);
  }
  [[noreturn]] static void ThrowMismatch(lua_State* L, const std::string& expected);
};

}  // namespace nuvo


#pragma once
// A strong reference from the host to one script value (table, function, userdata, coroutine).
// It keeps the value alive while held and releases it when dropped; the environment counts every
// one, so it can refuse disposal while the host still holds script values.

#include <lua.hpp>

#include <memory>

namespace nuvo {

namespace lua_detail {
class LuaCore;
}

class LuaRef {
 public:
  LuaRef() = default;
  LuaRef(const LuaRef& other);
  LuaRef& operator=(const LuaRef& other);
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(LuaRef&& other) noexcept;
  ~LuaRef();

  // A reference to the value at `index` of `L`; nil gives an empty reference.
  static LuaRef FromStack(lua_State* L, int index);

  // Holds no value (never set, released, or nil).
  bool Empty() const { return core_ == nullptr; }
  // Holds a value and its environment is still open.
  bool IsAlive() const;
  // LUA_TTABLE, LUA_TFUNCTION, ...; LUA_TNONE when empty or closed.
  int Type() const;

  // Pushes the value onto `L`, which must be a thread of the same environment (LuaError otherwise,
  // or when the environment was closed). An empty reference pushes nil.
  void Push(lua_State* L) const;
  // The main state of the value's environment; null when empty or closed.
  lua_State* State() const;

  void Reset();

  bool SameValue(const LuaRef& other) const;

 protected:
  std::shared_ptr<lua_detail::LuaCore> core_;
  int ref_ = LUA_NOREF;
};

}  // namespace nuvo

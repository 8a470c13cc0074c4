#pragma once
// A host reference to a script function (or any callable value). Calling it runs the function
// protected: a script error comes back as LuaError with the message and the stack trace.

#include <lua.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_ref.h"
#include "engine/lua/lua_traits_fwd.h"
#include "engine/lua/lua_value.h"

namespace nuvo {

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  // Fails with LuaError when `ref` is not callable.
  explicit LuaFunction(LuaRef ref);
  static LuaFunction FromStack(lua_State* L, int index);

  // A typed host callback calling this function (sharing one reference among its copies);
  // empty when this reference is. Defined in lua_traits.h.
  template <class Signature>
  std::function<Signature> AsCallback() const;

  // Calls the function with the arguments converted for scripts. R is void, a single converted
  // type, or std::vector<LuaValue> for every result. Throws LuaError when the function fails
  // (message and traceback), when its environment was disposed, or when the result does not fit.
  template <class R = void, class... A>
  R Call(const A&... args) const {
    lua_State* L = core_ != nullptr ? core_->State() : nullptr;
    if (L == nullptr) ThrowUnusable();
    // Lua keeps LUA_MINSTACK free slots for the host (and for every C function it calls);
    // only long argument lists need more.
    if constexpr (sizeof...(A) + 2 > LUA_MINSTACK / 2)
      if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 2)) ThrowStackOverflow();
    const int base = lua_gettop(L) + 1;
    lua_pushcfunction(L, &lua_detail::MessageHandler);  // [base] handler
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);             // [base + 1] function
    Guard guard(L, base, *core_);
    (LuaTraits<std::decay_t<A>>::Push(L, args), ...);
    constexpr int kResults = std::is_void_v<R> ? 0 : std::is_same_v<R, std::vector<LuaValue>> ? LUA_MULTRET : 1;
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), kResults, base) != LUA_OK) ThrowFailure(L);
    if constexpr (std::is_same_v<R, std::vector<LuaValue>>) {
      return AllResults(L, base);
    } else if constexpr (!std::is_void_v<R>) {
      if (!LuaTraits<R>::Is(L, -1)) ThrowResultMismatch(L, LuaTraits<R>::Name());
      return LuaTraits<R>::To(L, -1);
    }
  }

 private:
  // Restores the stack and the run count when the call is over (also on exceptions).
  class Guard {
   public:
    Guard(lua_State* L, int base, lua_detail::LuaCore& core) : L_(L), base_(base), core_(core) { core_.BeginRun(); }
    ~Guard() {
      core_.EndRun();
      lua_settop(L_, base_ - 1);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    lua_State* L_;
    int base_;
    lua_detail::LuaCore& core_;
  };

  [[noreturn]] void ThrowUnusable() const;
  [[noreturn]] static void ThrowStackOverflow();
  [[noreturn]] static void ThrowFailure(lua_State* L);
  [[noreturn]] static void ThrowResultMismatch(lua_State* L, const std::string& expected);
  static std::vector<LuaValue> AllResults(lua_State* L, int base);
};

}  // namespace nuvo


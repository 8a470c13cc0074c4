#pragma once
// A host reference to a script function (or any callable value). Calling it runs the function
// protected: a script error comes back as LuaError with the message and the stack trace.

#include <lua.hpp>

#include <string>
#include <type_traits>
#include <vector>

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

  // Calls the function with the arguments converted for scripts. R is void, a single converted
  // type, or std::vector<LuaValue> for every result.
  template <class R = void, class... A>
  R Call(const A&... args) const {
    Frame frame(*this);
    (LuaTraits<std::decay_t<A>>::Push(frame.L, args), ...);
    if constexpr (std::is_void_v<R>) {
      frame.Run(static_cast<int>(sizeof...(A)), 0);
    } else if constexpr (std::is_same_v<R, std::vector<LuaValue>>) {
      frame.Run(static_cast<int>(sizeof...(A)), LUA_MULTRET);
      return frame.AllResults();
    } else {
      frame.Run(static_cast<int>(sizeof...(A)), 1);
      if (!LuaTraits<R>::Is(frame.L, -1)) frame.ThrowResultMismatch(LuaTraits<R>::Name());
      return LuaTraits<R>::To(frame.L, -1);
    }
  }

 private:
  // One protected call: pushes the handler and the function, restores the stack when left.
  class Frame {
   public:
    explicit Frame(const LuaFunction& function);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // Throws LuaError when the call fails.
    void Run(int nargs, int nresults);
    std::vector<LuaValue> AllResults() const;
    [[noreturn]] void ThrowResultMismatch(const std::string& expected) const;

    lua_State* L;

   private:
    int base_;  // index of the message handler
    int* depth_;
  };
};

}  // namespace nuvo


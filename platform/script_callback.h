#pragma once
// A callback kind of the hub: a script function bound once, called with typed arguments and no
// result. Calling an unbound one does nothing: a message for a function the scripts did not
// define is dropped.

#include <utility>

#include "engine/lua/lua_function.h"
#include "engine/lua/lua_traits.h"

template <class... Args>
class ScriptCallback {
 public:
  ScriptCallback() = default;
  explicit ScriptCallback(nuvo::LuaFunction function) : function_(std::move(function)) {}

  bool Bound() const { return !function_.Empty(); }
  // The bound function (an empty reference when none), for scripts that read the field.
  const nuvo::LuaFunction& Function() const { return function_; }
  void Reset() { function_.Reset(); }

  // Runs the function with the arguments, ignoring its results; a script error comes back as LuaError.
  void operator()(const Args&... args) const {
    if (Bound()) function_.Call<void>(args...);
  }

 private:
  nuvo::LuaFunction function_;
};

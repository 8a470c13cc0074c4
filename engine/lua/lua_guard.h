#pragma once
// The one guard at the edge between scripts and host code. Every host member a script calls (methods,
// constructors, property accessors, host arrays' elements, the module loaders) runs inside Guarded:
// whatever the host code throws (a LuaError from a script callback it ran, a JavaError from the
// bridge, any std::exception, or something else) becomes the failure text of the call, stored for
// the trampoline to raise. The trampoline raises it with lua_error only after every C++ scope of the
// call has been left, so no destructor is skipped and no C++ exception meets Lua's longjmp.

#include <lua.hpp>

#include <optional>
#include <string_view>

#include "engine/lua/lua_class_info.h"

namespace nuvo::lua_detail {

// Thrown inside an invoker when an argument does not fit; turned into the overloads message.
struct ArgumentMismatch {};

// What a guarded call was doing, which names it in the failure text: "<member>: <what failed>".
// At most one of method, property, constructed and module is set; none: the text alone.
struct CallSite {
  const MethodInfo* method = nullptr;      // a method or a constructor with arguments
  const int* argument = nullptr;           // with `method`: the argument being converted (1-based; 0: none)
  const PropertyInfo* property = nullptr;  // a property's getter or setter
  const ClassInfo* constructed = nullptr;  // the parameterless constructor of a class
  std::optional<std::string_view> module;  // a module a host loader was asked for: "error loading module '…'"
};

// Stores `text` as the failure the trampoline raises; returns kRaise.
int StoreFailure(lua_State* L, std::string_view text) noexcept;

// Stores the failure of the exception being handled as the call's script error and returns kRaise.
// Only inside a catch block. An ArgumentMismatch of a method gives "expects … but got …", an
// ArgumentError names the argument's position; every other failure gives "<member>: <what>", and
// one that is not a std::exception "<member>: unknown failure".
int FailCurrent(lua_State* L, const CallSite& site) noexcept;

// Runs `body` (which returns its result count, or kRaise after storing a failure itself) and turns
// anything it throws into the stored failure of `site`.
template <class Body>
int Guarded(lua_State* L, const CallSite& site, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return FailCurrent(L, site);
  }
}

}  // namespace nuvo::lua_detail

#pragma once
// The script sandbox of every Lua environment the host creates: the standard library without the
// parts that reach outside the game. Scripts arrive over the network inside asset bundles, so
// nothing they run may start a process, touch files, load native code or precompiled chunks, or
// reach the runtime's internals; they use the host's own services for that.

#include <lua.hpp>

#include <span>
#include <string_view>

namespace nuvo::lua_detail {

class LuaSandbox {
 public:
  // One member of the standard library that scripts do not get.
  struct RemovedMember {
    std::string_view library;  // "" for a global function
    std::string_view name;
  };

  // Takes the members listed by Removed() out of the freshly opened standard libraries of `L`,
  // leaves `package.searchers` with `package.preload` alone (host loaders are added after it),
  // and makes `load` text-only. Reading a removed member of `os`, `io`, `debug` or `package`,
  // or calling the global `dofile`/`loadfile`, raises a script error naming it.
  static void Apply(lua_State* L);

  // Every removed member, library by library.
  static std::span<const RemovedMember> Removed();
};

}  // namespace nuvo::lua_detail

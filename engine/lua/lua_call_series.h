#pragma once
// A row of script functions called from one entry into Lua, in order: the frame's Update step of the
// script components, where one call from the host per component would cost as much as the calls
// themselves. A Lua loop walks the row; each call still behaves as a call of its own from the host:
// it has the whole time limit of the watchdog (lua_limits.h), and when it fails, its failure (the
// message, and the trace the call alone would have given) is reported for its position and the
// loop goes on with the next one. A series may be kept and run again (every frame while the
// components stay the same); it holds its functions weakly, only as long as their owners hold them.

#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"

namespace nuvo {

namespace lua_detail {
class LuaCore;
}

class LuaCallSeries {
 public:
  // `size` positions (0 to size - 1), each empty, in the environment of `L` (which must be open).
  // Once that environment is closed, the series does nothing.
  LuaCallSeries(lua_State* L, std::size_t size);
  ~LuaCallSeries();
  LuaCallSeries(const LuaCallSeries&) = delete;
  LuaCallSeries& operator=(const LuaCallSeries&) = delete;

  std::size_t Size() const { return size_; }
  // The function called at `position` (of this series' environment); also while the series runs,
  // for a position it has not reached yet.
  void Set(std::size_t position, const LuaFunction& function);
  void Clear(std::size_t position);

  // Calls the functions set, in position order, without arguments. Each failure goes to `failed`
  // (position, failure) before the next call; the failure says whether the watchdog stopped it.
  // A series run inside a running script (not an entry of its own) shares that entry's limit.
  void Run(const std::function<void(std::size_t position, const LuaError& failure)>& failed);

 private:
  std::shared_ptr<lua_detail::LuaCore> core_;
  std::size_t size_;
  int callsRef_;  // the table of the functions, by position + 1
};

}  // namespace nuvo

#pragma once
// The limits a guest script runs under, one set per Lua state: the time one call from the host into
// Lua may take (a count hook checks the clock) and the bytes the state may hold (its allocator counts
// them). Past the time limit the running script gets the error "script ran for 5 s without
// returning" (again at every hook until the host's call returns, so a script that catches it cannot
// go on); past the memory limit an allocation fails, which Lua reports as "not enough memory". Both
// apply only while a script runs: the host's own pushes between calls never fail.

#include <lua.hpp>

#include <chrono>
#include <cstddef>
#include <string>

namespace nuvo::lua_detail {

class LuaLimits {
 public:
  // `seconds` 0: no watchdog; `bytes` 0: no memory limit.
  LuaLimits(double seconds, std::size_t bytes);

  // The allocator of the state (lua_newstate(&LuaLimits::Allocate, &limits)); `ud` is this object.
  static void* Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept;
  // Sets the watchdog's count hook on a new state when a time limit is set (coroutines made later
  // inherit it), and wraps the library's catchers (pcall, xpcall, coroutine.resume) so that a stop
  // passes through them: a script cannot catch it and go on. Call after the libraries are open.
  void Install(lua_State* L) const;

  // The outermost call from the host into the state begins and ends (nested ones are ignored by the
  // caller): the clock starts, the memory limit applies.
  void EntryBegins();
  void EntryEnds();
  // The running entry passed the time limit, or (until the next entry begins) the last one did.
  bool TimedOut() const { return timedOut_ || lastTimedOut_; }

  std::size_t BytesInUse() const { return used_; }
  // "script ran for 5 s without returning".
  std::string TimeOutMessage() const;

 private:
  static void Hook(lua_State* L, lua_Debug* ar);
  // Raises the stop in `L` when the running entry timed out.
  static void RaiseWhenTimedOut(lua_State* L);
  // The wrapped catcher: [upvalue 1] the library's own; calls it, then passes a stop on.
  static int Catcher(lua_State* L);
  static int CatcherDone(lua_State* L, int status, lua_KContext context);

  std::chrono::steady_clock::duration timeLimit_{};
  double seconds_ = 0;
  std::size_t byteLimit_ = 0;
  std::size_t used_ = 0;
  bool running_ = false;
  bool timedOut_ = false;
  bool lastTimedOut_ = false;
  std::chrono::steady_clock::time_point entryStart_{};
};

}  // namespace nuvo::lua_detail

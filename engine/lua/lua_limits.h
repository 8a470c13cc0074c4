#pragma once
// The limits a guest script runs under, one set per Lua state: the time one call from the host into
// Lua may take, and the bytes the state may hold (its allocator counts them).
//
// The watchdog costs nothing while scripts return in time: no hook is set and no clock is read on
// the main thread (an entry only counts itself). One monitor thread for the process looks at the
// running calls a hundred times a second; when the same call has been running past its limit it
// sets a count hook (lua_sethook, count 1, the way Lua's own interpreter stops a script from a
// signal) on the state's main thread and on the coroutines being resumed at that moment. The hook,
// on the main thread, raises "script ran for 5 s without returning" in the running script, and again
// at every instruction until the host's call returns, so a script that catches it (pcall, xpcall,
// coroutine.resume pass it on) cannot go on. An entry that calls many script functions one after
// another (LuaCallSeries) gives each of them the whole limit: while such an entry runs, the monitor
// asks the main thread at every tick, through a one-off count hook, which call of the series runs,
// and counts the limit from when it first saw that call. Past the memory limit an allocation fails, which Lua
// reports as "not enough memory". Both apply only while a script runs: the host's own pushes
// between calls never fail.

#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nuvo::lua_detail {

class LuaLimits {
 public:
  // `seconds` 0: no watchdog; `bytes` 0: no memory limit.
  LuaLimits(double seconds, std::size_t bytes);
  ~LuaLimits();
  LuaLimits(const LuaLimits&) = delete;
  LuaLimits& operator=(const LuaLimits&) = delete;

  // The allocator of the state (lua_newstate(&LuaLimits::Allocate, &limits)); `ud` is this object.
  static void* Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept;
  // With a time limit: wraps the library's catchers (pcall, xpcall, coroutine.resume) so that a stop
  // passes through them, makes coroutine.resume and coroutine.wrap tell which coroutine runs, and
  // puts the state under the monitor. Call after the libraries are open.
  void Install(lua_State* L);
  // Takes the state from the monitor; before the state is closed.
  void Detach();
  // Starts the monitor's thread now rather than with the first state it watches (LuaEnv::StartWatchdog).
  static void StartWatchdog();

  // The outermost call from the host into the state begins and ends (nested ones are ignored by the
  // caller): the clock starts, the memory limit applies.
  void EntryBegins();
  void EntryEnds();
  // A coroutine of the state is resumed, and comes back (the monitor hooks it too when it must).
  void CoroutineBegins(lua_State* co);
  void CoroutineEnds();
  // The outermost entry calls script functions one after another: each gets the time limit of its
  // own. `position` tells, on a thread of the state, which call runs now (from 1; 0 before the first).
  using SeriesPosition = std::uint64_t (*)(lua_State* L);
  void SeriesBegins(SeriesPosition position);
  void SeriesEnds();
  // The running entry passed the time limit, or (until the next entry begins) the last one did.
  bool TimedOut() const { return timedOut_ || lastTimedOut_; }

  std::size_t BytesInUse() const { return used_; }
  // "script ran for 5 s without returning".
  std::string TimeOutMessage() const;

 private:
  friend class LuaWatchdog;
  static void Hook(lua_State* L, lua_Debug* ar);
  // Raises the stop in `L` when the running entry timed out.
  static void RaiseWhenTimedOut(lua_State* L);
  // TimeOutMessage's text into a buffer of the caller's, for a frame that a raise leaves.
  static constexpr std::size_t kTimeOutTextSize = 96;
  void FormatTimeOut(char (&text)[kTimeOutTextSize]) const;
  // The wrapped catcher: [upvalue 1] the library's own; calls it, then passes a stop on.
  static int Catcher(lua_State* L);
  static int CatcherDone(lua_State* L, int status, lua_KContext context);
  // coroutine.resume and the functions coroutine.wrap makes, telling the monitor which coroutine runs.
  static int TrackedResume(lua_State* L);
  static int TrackedWrap(lua_State* L);
  static int TrackedWrapped(lua_State* L);
  // Calls the library's resuming function (upvalue 1 of the running C function) on the stack's values,
  // protected, with `co` marked as the running coroutine meanwhile; raises what it raised. Returns the
  // number of its results, left on the stack.
  static int ResumeTracked(lua_State* L, lua_State* co);
  // From the monitor thread, every tick: hooks what runs when the same entry (in a series: the same
  // call of it) has run past the limit.
  void Watch(std::int64_t nowNs);
  // From the monitor thread: sets the count hook on the main thread and the coroutines being resumed.
  void HookRunningThreads();

  std::chrono::steady_clock::duration timeLimit_{};
  double seconds_ = 0;
  std::size_t byteLimit_ = 0;
  std::size_t used_ = 0;
  bool running_ = false;
  bool timedOut_ = false;
  bool lastTimedOut_ = false;
  std::uint64_t entry_ = 0;  // the number of the running (or last) entry
  // Shared with the monitor thread.
  lua_State* main_ = nullptr;
  std::atomic<bool> inEntry_{false};
  std::atomic<std::uint64_t> entryNumber_{0};
  std::atomic<std::uint64_t> expiredEntry_{0};  // the entry the monitor found past the limit
  // A series: the main thread's reader of its position, and what the monitor asked and was told.
  SeriesPosition seriesPosition_ = nullptr;
  std::atomic<bool> inSeries_{false};
  std::atomic<bool> probeWanted_{false};
  std::atomic<std::uint64_t> probedPosition_{0};
  std::atomic<std::uint64_t> expiredPosition_{0};  // the call of the series found past the limit
  // The monitor's own: the entry (and call of a series) it saw running and since when.
  std::uint64_t watchedEntry_ = 0;
  std::uint64_t watchedPosition_ = 0;
  std::int64_t watchedSinceNs_ = 0;
  std::atomic_flag coroutinesLock_ = ATOMIC_FLAG_INIT;
  std::vector<lua_State*> coroutines_;  // being resumed, outermost first
};

}  // namespace nuvo::lua_detail

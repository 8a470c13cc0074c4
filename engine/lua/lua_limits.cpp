#include "engine/lua/lua_limits.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/lua/lua_core.h"

namespace nuvo::lua_detail {
namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A spin lock for the few instructions the main thread and the monitor share.
class SpinGuard {
 public:
  explicit SpinGuard(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SpinGuard() { flag_.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_flag& flag_;
};

}  // namespace

// The one monitor thread of the process: every 10 ms it hooks the states whose running call has
// passed its limit. It runs while any state with a time limit exists.
class LuaWatchdog {
 public:
  static LuaWatchdog& Get() {
    static LuaWatchdog* watchdog = new LuaWatchdog();  // never destroyed: states may outlive statics
    return *watchdog;
  }

  void Add(LuaLimits* limits) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.push_back(limits);
    StartLocked();
  }
  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    StartLocked();
  }
  // Once this returns, the monitor never touches `limits` again.
  void Remove(LuaLimits* limits) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(watched_, limits);
  }

 private:
  void StartLocked() {
    if (started_) return;
    started_ = true;
    std::thread([this] { Run(); }).detach();
  }
  void Run() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard<std::mutex> lock(mutex_);
      const std::int64_t now = NowNs();
      for (LuaLimits* limits : watched_) limits->Watch(now);
    }
  }

  std::mutex mutex_;
  std::vector<LuaLimits*> watched_;
  bool started_ = false;
};

LuaLimits::LuaLimits(double seconds, std::size_t bytes)
    : timeLimit_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds > 0 ? seconds : 0))),
      seconds_(seconds > 0 ? seconds : 0),
      byteLimit_(bytes) {}

LuaLimits::~LuaLimits() { Detach(); }

void* LuaLimits::Allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept {
  auto* self = static_cast<LuaLimits*>(ud);
  // Without a block, `osize` names the kind of object being made, not a size.
  const std::size_t old = ptr != nullptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    self->used_ -= old;
    return nullptr;
  }
  // Lua counts on shrinking never failing; only growth is refused.
  if (nsize > old && self->running_ && self->byteLimit_ > 0 && self->used_ - old + nsize > self->byteLimit_)
    return nullptr;
  void* block = std::realloc(ptr, nsize);
  if (block == nullptr) return nullptr;
  self->used_ = self->used_ - old + nsize;
  return block;
}

void LuaLimits::Install(lua_State* L) {
  if (seconds_ <= 0) return;
  main_ = L;
  const auto wrap = [L](const char* library, const char* name, lua_CFunction with) {
    if (library != nullptr) {
      lua_getglobal(L, library);  // [-1] the library table
    } else {
      lua_pushglobaltable(L);  // [-1] _G
    }
    if (lua_getfield(L, -1, name) == LUA_TFUNCTION) {  // [-1] the library's own
      lua_pushcclosure(L, with, 1);                    // [-1] the wrapped one
      lua_setfield(L, -2, name);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  };
  wrap(nullptr, "pcall", &LuaLimits::Catcher);
  wrap(nullptr, "xpcall", &LuaLimits::Catcher);
  wrap("coroutine", "resume", &LuaLimits::TrackedResume);
  wrap("coroutine", "wrap", &LuaLimits::TrackedWrap);
  LuaWatchdog::Get().Add(this);
}

void LuaLimits::StartWatchdog() { LuaWatchdog::Get().Start(); }

void LuaLimits::Detach() {
  if (main_ == nullptr) return;
  LuaWatchdog::Get().Remove(this);
  main_ = nullptr;
}

void LuaLimits::EntryBegins() {
  running_ = true;
  timedOut_ = false;
  lastTimedOut_ = false;
  ++entry_;
  if (main_ != nullptr) {
    entryNumber_.store(entry_, std::memory_order_relaxed);
    inEntry_.store(true, std::memory_order_release);
  }
}

void LuaLimits::EntryEnds() {
  if (main_ != nullptr) inEntry_.store(false, std::memory_order_release);
  running_ = false;
  lastTimedOut_ = timedOut_;
  timedOut_ = false;
}

void LuaLimits::CoroutineBegins(lua_State* co) {
  if (main_ == nullptr) return;
  SpinGuard guard(coroutinesLock_);
  coroutines_.push_back(co);
}

void LuaLimits::CoroutineEnds() {
  if (main_ == nullptr) return;
  SpinGuard guard(coroutinesLock_);
  if (!coroutines_.empty()) coroutines_.pop_back();
}

void LuaLimits::SeriesBegins(SeriesPosition position) {
  if (main_ == nullptr) return;
  seriesPosition_ = position;
  probedPosition_.store(0, std::memory_order_relaxed);
  inSeries_.store(true, std::memory_order_release);
}

void LuaLimits::SeriesEnds() {
  if (main_ == nullptr) return;
  inSeries_.store(false, std::memory_order_release);
  seriesPosition_ = nullptr;
}

void LuaLimits::Watch(std::int64_t nowNs) {
  if (!inEntry_.load(std::memory_order_acquire)) return;
  const std::uint64_t entry = entryNumber_.load(std::memory_order_relaxed);
  const bool series = inSeries_.load(std::memory_order_acquire);
  // In a series, the call the main thread last said runs (0: not told yet).
  const std::uint64_t position = series ? probedPosition_.load(std::memory_order_acquire) : 0;
  const bool expired =
      entry == watchedEntry_ && position == watchedPosition_ &&
      nowNs - watchedSinceNs_ >= std::chrono::duration_cast<std::chrono::nanoseconds>(timeLimit_).count();
  if (entry != watchedEntry_ || position != watchedPosition_) {
    // A new entry (or call of the series) since the last tick: its time counts from here (at most
    // a tick late, or in a series as late as the main thread's answer).
    watchedEntry_ = entry;
    watchedPosition_ = position;
    watchedSinceNs_ = nowNs;
  }
  if (expired && (!series || position != 0)) {
    expiredPosition_.store(position, std::memory_order_relaxed);
    expiredEntry_.store(entry, std::memory_order_release);
  } else if (series) {
    probeWanted_.store(true, std::memory_order_release);
  } else {
    return;
  }
  HookRunningThreads();
}

void LuaLimits::HookRunningThreads() {
  // The main thread and every coroutine being resumed: whichever runs meets the hook. Each of them
  // is alive while it is listed (a listed coroutine is in the middle of a resume).
  SpinGuard guard(coroutinesLock_);
  lua_sethook(main_, &LuaLimits::Hook, LUA_MASKCOUNT, 1);
  for (lua_State* co : coroutines_) lua_sethook(co, &LuaLimits::Hook, LUA_MASKCOUNT, 1);
}

void LuaLimits::FormatTimeOut(char (&text)[kTimeOutTextSize]) const {
  // %g writes the seconds as a stream does ("5", "0.4").
  std::snprintf(text, sizeof text, "script ran for %g s without returning", seconds_);
}

std::string LuaLimits::TimeOutMessage() const {
  char text[kTimeOutTextSize];
  FormatTimeOut(text);
  return text;
}

void LuaLimits::RaiseWhenTimedOut(lua_State* L) {
  LuaLimits& limits = LuaCore::Of(L).limits;
  if (!limits.running_ || !limits.timedOut_) return;
  // The raise leaves this frame by a long jump: nothing here may need a destructor.
  char message[kTimeOutTextSize];
  limits.FormatTimeOut(message);
  luaL_where(L, 1);  // "chunk:line: " of the running script
  lua_pushstring(L, message);
  lua_concat(L, 2);
  lua_error(L);
}

void LuaLimits::Hook(lua_State* L, lua_Debug*) {
  LuaLimits& limits = LuaCore::Of(L).limits;
  std::uint64_t position = 0;
  if (limits.running_ && limits.seriesPosition_ != nullptr) {
    position = limits.seriesPosition_(L);
    if (limits.probeWanted_.exchange(false, std::memory_order_acq_rel))
      limits.probedPosition_.store(position, std::memory_order_release);
  }
  if (!limits.running_ || limits.expiredEntry_.load(std::memory_order_acquire) != limits.entry_ ||
      (limits.seriesPosition_ != nullptr && limits.expiredPosition_.load(std::memory_order_relaxed) != position)) {
    // Set for a call that has ended since, or to ask which call of a series runs: this thread
    // runs free again.
    lua_sethook(L, nullptr, 0, 0);
    return;
  }
  limits.timedOut_ = true;
  RaiseWhenTimedOut(L);
}

int LuaLimits::Catcher(lua_State* L) {
  // [1..n] the arguments; the library's catcher goes below them and is called with a continuation,
  // so that a coroutine may still yield inside it.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, &LuaLimits::CatcherDone);
  return CatcherDone(L, LUA_OK, 0);
}

int LuaLimits::CatcherDone(lua_State* L, int, lua_KContext) {
  RaiseWhenTimedOut(L);
  return lua_gettop(L);
}

int LuaLimits::TrackedResume(lua_State* L) {
  // [1] the coroutine, [2..n] its arguments. The library's resume runs protected, so that the
  // coroutine always leaves the list again, then its failure (bad arguments) is raised.
  const int results = ResumeTracked(L, lua_tothread(L, 1));
  RaiseWhenTimedOut(L);
  return results;
}

int LuaLimits::TrackedWrap(lua_State* L) {
  // [1] the function; the library's wrap makes its resuming function, whose upvalue is the coroutine.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);  // [-1] the library's resuming function
  if (lua_getupvalue(L, -1, 1) == nullptr) return 1;  // [-1] the coroutine
  lua_pushcclosure(L, &LuaLimits::TrackedWrapped, 2);
  return 1;
}

int LuaLimits::TrackedWrapped(lua_State* L) {
  // [upvalue 1] the library's resuming function, [upvalue 2] its coroutine; [1..n] the arguments.
  return ResumeTracked(L, lua_tothread(L, lua_upvalueindex(2)));
}

int LuaLimits::ResumeTracked(lua_State* L, lua_State* co) {
  LuaLimits& limits = LuaCore::Of(L).limits;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (co != nullptr) limits.CoroutineBegins(co);
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  if (co != nullptr) limits.CoroutineEnds();
  if (status != LUA_OK) return lua_error(L);  // what the library raised (bad arguments, the coroutine's error)
  return lua_gettop(L);
}

}  // namespace nuvo::lua_detail

#include "engine/lua/lua_limits.h"

#include <cstdlib>
#include <sstream>

#include "engine/lua/lua_core.h"

namespace nuvo::lua_detail {
namespace {

// VM instructions between two looks at the clock: often enough to stop a loop within a
// millisecond, rarely enough that the clock costs nothing next to the instructions.
constexpr int kHookCount = 10000;

}  // namespace

LuaLimits::LuaLimits(double seconds, std::size_t bytes)
    : timeLimit_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds > 0 ? seconds : 0))),
      seconds_(seconds > 0 ? seconds : 0),
      byteLimit_(bytes) {}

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

void LuaLimits::Install(lua_State* L) const {
  if (seconds_ <= 0) return;
  lua_sethook(L, &LuaLimits::Hook, LUA_MASKCOUNT, kHookCount);
  const auto wrap = [L](const char* library, const char* name) {
    if (library != nullptr) {
      lua_getglobal(L, library);  // [-1] the library table
    } else {
      lua_pushglobaltable(L);  // [-1] _G
    }
    if (lua_getfield(L, -1, name) == LUA_TFUNCTION) {  // [-1] the library's catcher
      lua_pushcclosure(L, &LuaLimits::Catcher, 1);     // [-1] the wrapped one
      lua_setfield(L, -2, name);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  };
  wrap(nullptr, "pcall");
  wrap(nullptr, "xpcall");
  wrap("coroutine", "resume");
}

void LuaLimits::RaiseWhenTimedOut(lua_State* L) {
  LuaLimits& limits = LuaCore::Of(L).limits;
  if (!limits.running_ || !limits.timedOut_) return;
  const std::string message = limits.TimeOutMessage();
  luaL_where(L, 1);  // "chunk:line: " of the running script
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  lua_error(L);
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

void LuaLimits::EntryBegins() {
  running_ = true;
  timedOut_ = false;
  lastTimedOut_ = false;
  entryStart_ = std::chrono::steady_clock::now();
}

void LuaLimits::EntryEnds() {
  running_ = false;
  lastTimedOut_ = timedOut_;
  timedOut_ = false;
}

std::string LuaLimits::TimeOutMessage() const {
  std::ostringstream text;
  text << "script ran for " << seconds_ << " s without returning";
  return text.str();
}

void LuaLimits::Hook(lua_State* L, lua_Debug*) {
  LuaLimits& limits = LuaCore::Of(L).limits;
  if (!limits.running_) return;
  if (!limits.timedOut_) {
    if (std::chrono::steady_clock::now() - limits.entryStart_ < limits.timeLimit_) return;
    limits.timedOut_ = true;
  }
  RaiseWhenTimedOut(L);
}

}  // namespace nuvo::lua_detail

#include "engine/lua/lua_call_series.h"

#include <string>

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_traits_fwd.h"

namespace nuvo {
namespace {

// The loop, one per environment (kept in the registry): its one upvalue `at` is the position being
// called, which the watchdog reads while the series runs and the host reads after a failure. An
// empty position holds false (or nil, once its function was collected).
const char kLoopKey = 0;
// The metatable of the series' tables: their values are weak, so a function stays only as long as
// its owner holds it (a series kept from frame to frame never keeps a destroyed component's alive).
const char kWeakValuesKey = 0;
constexpr std::string_view kLoop =
    "local at = 0\n"
    "return function(calls, first, last)\n"
    "  for i = first, last do\n"
    "    local f = calls[i]\n"
    "    if f then\n"
    "      at = i\n"
    "      f()\n"
    "    end\n"
    "  end\n"
    "end\n";

void PushLoop(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kLoopKey) == LUA_TFUNCTION) return;
  lua_pop(L, 1);
  if (luaL_loadbufferx(L, kLoop.data(), kLoop.size(), "=calls of the frame", "t") != LUA_OK)
    throw LuaError(lua_detail::ErrorText(L, -1));
  lua_call(L, 0, 1);  // [-1] the loop
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kLoopKey);
}

// The position the loop called last (1-based; 0 before its first call).
std::uint64_t LoopPosition(lua_State* L) {
  std::uint64_t position = 0;
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kLoopKey) == LUA_TFUNCTION && lua_getupvalue(L, -1, 1) != nullptr) {
    position = static_cast<std::uint64_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return position;
}

// For the watchdog, on the thread that runs: the position being called, or 0 while the loop itself
// runs, between two calls.
std::uint64_t CallingPosition(lua_State* L) {
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) != 0 && lua_getinfo(L, "f", &ar) != 0) {  // [-1] the running function
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kLoopKey);
    const bool inLoop = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (inLoop) return 0;
  }
  return LoopPosition(L);
}

void SetCallingPosition(lua_State* L, lua_Integer position) {
  PushLoop(L);
  lua_pushinteger(L, position);
  lua_setupvalue(L, -2, 1);
  lua_pop(L, 1);
}

// Ends the series' part of a host entry, and the entry, however the call is left.
class SeriesEntry {
 public:
  SeriesEntry(lua_State* L, bool ownEntry) : core_(lua_detail::LuaCore::Of(L)), ownEntry_(ownEntry) {
    core_.BeginRun();
    if (ownEntry_) core_.limits.SeriesBegins(&CallingPosition);
  }
  ~SeriesEntry() {
    if (ownEntry_) core_.limits.SeriesEnds();
    core_.EndRun();
  }
  SeriesEntry(const SeriesEntry&) = delete;
  SeriesEntry& operator=(const SeriesEntry&) = delete;

 private:
  lua_detail::LuaCore& core_;
  bool ownEntry_;
};

}  // namespace

LuaCallSeries::LuaCallSeries(lua_State* L, std::size_t size)
    : core_(lua_detail::LuaCore::Of(L).shared_from_this()), size_(size) {
  L = core_->State();
  if (L == nullptr) throw LuaError("the Lua environment was disposed");
  lua_detail::StackRestore restore(L);
  if (!lua_checkstack(L, 8)) throw LuaError("Lua stack overflow");
  lua_createtable(L, static_cast<int>(size), 0);  // [-1] the calls
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kWeakValuesKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kWeakValuesKey);
  }
  lua_setmetatable(L, -2);
  // Every position starts empty.
  for (std::size_t i = 1; i <= size; ++i) {
    lua_pushboolean(L, 0);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i));
  }
  callsRef_ = luaL_ref(L, LUA_REGISTRYINDEX);  // held by the state, not counted as a host reference
}

LuaCallSeries::~LuaCallSeries() {
  lua_State* L = core_->State();
  if (L == nullptr) return;
  luaL_unref(L, LUA_REGISTRYINDEX, callsRef_);
}

void LuaCallSeries::Set(std::size_t position, const LuaFunction& function) {
  lua_State* L = core_->State();
  if (position >= size_ || L == nullptr) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, callsRef_);  // [-1] the calls
  try {
    function.Push(L);
  } catch (...) {
    lua_pop(L, 1);
    throw;
  }
  lua_rawseti(L, -2, static_cast<lua_Integer>(position + 1));
  lua_pop(L, 1);
}

void LuaCallSeries::Clear(std::size_t position) {
  lua_State* L = core_->State();
  if (position >= size_ || L == nullptr) return;
  lua_rawgeti(L, LUA_REGISTRYINDEX, callsRef_);
  lua_pushboolean(L, 0);
  lua_rawseti(L, -2, static_cast<lua_Integer>(position + 1));
  lua_pop(L, 1);
}

void LuaCallSeries::Run(const std::function<void(std::size_t position, const LuaError& failure)>& failed) {
  lua_detail::LuaCore& core = *core_;
  std::size_t next = 1;
  while (next <= size_) {
    lua_State* L = core.State();
    if (L == nullptr) throw LuaError("the Lua environment was disposed");
    lua_detail::StackRestore restore(L);
    if (!lua_checkstack(L, 8)) throw LuaError("Lua stack overflow");
    SetCallingPosition(L, 0);
    lua_pushcfunction(L, &lua_detail::SeriesMessageHandler);  // [base] handler
    const int base = lua_gettop(L);
    PushLoop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, callsRef_);
    lua_pushinteger(L, static_cast<lua_Integer>(next));
    lua_pushinteger(L, static_cast<lua_Integer>(size_));
    int status = LUA_OK;
    bool stopped = false;
    {
      // Outermost, the series is an entry of its own whose calls the watchdog times one by one.
      SeriesEntry entry(L, core.runDepth == 0);
      status = lua_pcall(L, 3, 0, base);
      stopped = status != LUA_OK && core.limits.TimedOut();
    }
    if (status == LUA_OK) return;
    const std::uint64_t at = LoopPosition(L);
    LuaError failure(lua_detail::ErrorText(L, -1), lua_detail::TakeTraceback(L), stopped);
    if (at == 0 || at < next) throw failure;  // the loop itself failed: no call to blame
    failed(static_cast<std::size_t>(at - 1), failure);
    next = static_cast<std::size_t>(at) + 1;
  }
}

}  // namespace nuvo

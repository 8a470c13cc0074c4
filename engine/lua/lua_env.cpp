#include "engine/lua/lua_env.h"

#include "engine/lua/lua_core.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_handle.h"

namespace nuvo {

LuaEnv::LuaEnv() : Object("LuaEnv"), core_(std::make_shared<lua_detail::LuaCore>()) { core_->owner = this; }

LuaEnv::~LuaEnv() {
  core_->owner = nullptr;
  // With host references outstanding the state stays open for their holders; the last one closes it.
  if (core_->IsOpen() && core_->HeldReferences() == 0 && core_->runDepth == 0) core_->Close();
}

lua_State* LuaEnv::CheckedState() const {
  lua_State* L = core_->State();
  if (L == nullptr) throw LuaError("the Lua environment was disposed");
  if (!lua_checkstack(L, 8)) throw LuaError("Lua stack overflow");
  return L;
}

void LuaEnv::AddLoader(Loader loader) { core_->AddLoader(std::move(loader)); }

std::vector<LuaValue> LuaEnv::DoString(std::string_view chunk, std::string_view chunkName) {
  return Run(chunk, chunkName, nullptr, false);
}

std::vector<LuaValue> LuaEnv::DoString(std::string_view chunk, std::string_view chunkName, const LuaTable& env) {
  return Run(chunk, chunkName, &env, false);
}

namespace {

// Pushes the compiled form of a chunk run by DoSharedString, compiling it on first use. The compiled
// chunks live in the registry: held by the state, never by the host.
void PushSharedChunk(lua_State* L, std::string_view chunk, const std::string& name) {
  static const char kSharedChunks = 0;
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kSharedChunks) != LUA_TTABLE) {  // [-1] cache
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSharedChunks);
  }
  std::string key = name;
  key += '\0';
  key.append(chunk);
  lua_pushlstring(L, key.data(), key.size());
  if (lua_rawget(L, -2) != LUA_TFUNCTION) {  // [-1] the compiled chunk, [-2] cache
    lua_pop(L, 1);
    // The environment comes as the argument and becomes a local _ENV: each run has its own, and
    // the functions a run makes keep theirs. On the first line, so line numbers stay the script's.
    std::string text = "local _ENV = ...; ";
    text.append(chunk);
    if (luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t") != LUA_OK) throw LuaError(lua_detail::ErrorText(L, -1));
    lua_pushlstring(L, key.data(), key.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);  // [-1] the compiled chunk
}

}  // namespace

std::vector<LuaValue> LuaEnv::Run(std::string_view chunk, std::string_view chunkName, const LuaTable* env, bool shared) {
  std::shared_ptr<lua_detail::LuaCore> core = core_;  // the state outlives this call even if the LuaEnv goes
  lua_State* L = CheckedState();
  lua_detail::StackRestore restore(L);
  if (chunk.starts_with("\xEF\xBB\xBF")) chunk.remove_prefix(3);  // a UTF-8 byte-order mark
  const std::string name(chunkName);
  lua_pushcfunction(L, &lua_detail::MessageHandler);  // [base] handler
  const int base = lua_gettop(L);
  if (env != nullptr && env->Empty()) throw LuaError("the environment table is empty");
  int args = 0;
  if (shared) {
    PushSharedChunk(L, chunk, name);  // [base + 1] chunk
    env->Push(L);                     // its one argument
    args = 1;
  } else {
    // Text only: a precompiled chunk is not checked by Lua and a corrupt one could crash the host.
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), name.c_str(), "t") != LUA_OK)  // [base + 1] chunk
      throw LuaError(lua_detail::ErrorText(L, -1));
    if (env != nullptr) {
      env->Push(L);
      if (lua_setupvalue(L, -2, 1) == nullptr) lua_pop(L, 1);  // the chunk's _ENV
    }
  }
  int status = LUA_OK;
  {
    lua_detail::RunScope entry(L);
    status = lua_pcall(L, args, shared ? 0 : LUA_MULTRET, base);
  }
  if (status != LUA_OK) {
    std::string message = lua_detail::ErrorText(L, -1);
    throw LuaError(message, lua_detail::TakeTraceback(L), core->limits.TimedOut());
  }
  std::vector<LuaValue> results;
  for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(LuaValue::FromStack(L, i));
  return results;
}

void LuaEnv::DoSharedString(std::string_view chunk, std::string_view chunkName, const LuaTable& env) {
  Run(chunk, chunkName, &env, true);
}

LuaTable LuaEnv::Global() const {
  lua_State* L = CheckedState();
  lua_pushglobaltable(L);
  LuaTable global = LuaTable::FromStack(L, -1);
  lua_pop(L, 1);
  return global;
}

LuaTable LuaEnv::NewTable() const {
  lua_State* L = CheckedState();
  lua_newtable(L);
  LuaTable table = LuaTable::FromStack(L, -1);
  lua_pop(L, 1);
  return table;
}

void LuaEnv::Tick() {
  lua_State* L = core_->State();
  if (L == nullptr) return;
  lua_gc(L, LUA_GCSTEP, 0);
  lua_detail::ForgetDestroyed(L);
}

void LuaEnv::FullGc() {
  if (lua_State* L = core_->State()) lua_gc(L, LUA_GCCOLLECT);
}

void LuaEnv::Dispose() {
  lua_State* L = core_->State();
  if (L == nullptr) return;
  if (core_->runDepth > 0) throw LuaError("cannot dispose of the Lua environment while one of its scripts is running");
  // Host values owned by scripts and no longer reachable may hold references: let them go first.
  lua_gc(L, LUA_GCCOLLECT);
  const int held = core_->HeldReferences();
  if (held > 0)
    throw LuaError("cannot dispose of the Lua environment: the host still holds " + std::to_string(held) +
                   (held == 1 ? " reference" : " references") +
                   " to its script values (callbacks or tables); release them first");
  core_->Close();
}

bool LuaEnv::IsDisposed() const { return !core_->IsOpen(); }

int LuaEnv::HeldReferences() const { return core_->HeldReferences(); }

int LuaEnv::CachedHandles() const {
  lua_State* L = core_->State();
  return L != nullptr ? lua_detail::CachedHandles(L) : 0;
}

lua_State* LuaEnv::State() const { return core_->State(); }

LuaEnv* LuaEnv::Of(lua_State* L) { return lua_detail::LuaCore::Of(L).owner; }

void LuaEnv::StartWatchdog() { lua_detail::LuaLimits::StartWatchdog(); }

}  // namespace nuvo

#pragma once
// One Lua 5.4 environment: module loaders, chunks run under a chunk name (optionally with their
// own environment table), the global table, the housekeeping tick and disposal. Disposal refuses
// while the host still holds script values of the environment (callbacks, tables); an
// environment dropped without disposal stays alive for those holders until they let go.

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_table.h"
#include "engine/lua/lua_traits.h"
#include "engine/lua/lua_value.h"

namespace nuvo {

namespace lua_detail {
class LuaCore;
}

class LuaEnv : public Object {
 public:
  // Receives the module name that `require` was given and may rewrite it; the rewritten name
  // labels the loaded chunk ("Lumo/HotfixMain.lua.txt:3: ..."). Returns the module's text, or
  // nothing to let the next loader try. A thrown failure becomes the `require`'s script error.
  using Loader = std::function<std::optional<std::vector<std::uint8_t>>(std::string& moduleName)>;

  // A fresh state with the standard libraries inside the script sandbox (lua_sandbox.h: nothing
  // that reaches processes, files, native code or binary chunks), `print` going to the engine's log, the global
  // `IsNull(value)` (true for nil and destroyed engine objects) and every registered class.
  LuaEnv();
  ~LuaEnv() override;

  // Loaders are consulted after package.preload, in the order added; nothing searches the disk.
  void AddLoader(Loader loader);

  // Loads and runs a chunk of Lua text; returns its results. Failures (syntax errors, errors while
  // running) throw LuaError with the message and, for run-time errors, the traceback.
  std::vector<LuaValue> DoString(std::string_view chunk, std::string_view chunkName = "chunk");
  // The same with `env` as the chunk's global environment (_ENV).
  std::vector<LuaValue> DoString(std::string_view chunk, std::string_view chunkName, const LuaTable& env);

  // Runs a chunk with `env` as its _ENV, as DoString does, for scripts that many instances run
  // (each component of a widget): every distinct chunk (name and text) is compiled once per
  // environment, and later runs share its compiled functions (bytecode and constants) while each
  // still makes its own closures, locals and tables. The chunk receives `env` as its argument.
  void DoSharedString(std::string_view chunk, std::string_view chunkName, const LuaTable& env);

  LuaTable Global() const;
  LuaTable NewTable() const;

  // Housekeeping, run about once a second: a step of the garbage collector, and forgetting the
  // handles of destroyed engine objects that scripts still hold (they keep reading as destroyed).
  void Tick();
  // A full collection (tests, scene changes).
  void FullGc();

  // Closes the state. Fails with LuaError while host references to script values of this
  // environment are held (or while a script of it runs); succeeds once they are released.
  void Dispose();
  bool IsDisposed() const;
  // Host references into the environment right now (LuaRef, LuaTable, LuaFunction, callbacks).
  int HeldReferences() const;
  // Handles in the identity cache right now.
  int CachedHandles() const;

  // The main state (null once disposed), for code that talks to the Lua C API directly.
  lua_State* State() const;

  // The LuaEnv a state belongs to, or null once that LuaEnv was dropped.
  static LuaEnv* Of(lua_State* L);
  // Starts the time limit's monitor thread now instead of with the first environment: a run that
  // is about to load a library in the background makes its threads first, since a thread made
  // while the dynamic loader works waits for it to finish.
  static void StartWatchdog();

 private:
  lua_State* CheckedState() const;
  std::vector<LuaValue> Run(std::string_view chunk, std::string_view chunkName, const LuaTable* env, bool shared);

  std::shared_ptr<lua_detail::LuaCore> core_;
};

}  // namespace nuvo

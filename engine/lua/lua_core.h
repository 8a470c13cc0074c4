#pragma once
// The shared heart of one Lua environment: the lua_State, the count of host references into it,
// the tables each registered class uses there, and the failure text waiting to be raised.
// LuaEnv owns it; every LuaRef shares it, so a state outlives its LuaEnv while the host still
// holds script values of it.

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_limits.h"

namespace nuvo {
class LuaEnv;
}

namespace nuvo::lua_detail {

struct ClassInfo;
struct EnumInfo;
struct WarningState;

class LuaCore : public std::enable_shared_from_this<LuaCore> {
 public:
  using Loader = std::function<std::optional<std::vector<std::uint8_t>>(std::string& moduleName)>;

  // The Lua objects one registered class uses in this environment.
  struct ClassTables {
    int metatableRef = LUA_NOREF;   // metatable of the class's handles
    int methodsRef = LUA_NOREF;     // name -> method closure, bases included
    int propertiesRef = LUA_NOREF;  // name -> light userdata PropertyInfo*, bases included
    int hiddenRef = LUA_NOREF;      // name -> true for members kept out of reach
    int classTableRef = LUA_NOREF;  // the table scripts reach by the class's name
    int staticPropertiesRef = LUA_NOREF;
    bool classTableReady = false;   // the class table holds its static members and metatable
    bool handlesReady = false;      // the handle side (metatable, methods, properties) is made
  };

  LuaCore();
  ~LuaCore();
  LuaCore(const LuaCore&) = delete;
  LuaCore& operator=(const LuaCore&) = delete;

  // The core of the environment that `L` (the main state or one of its coroutines) belongs to.
  static LuaCore& Of(lua_State* L) { return **static_cast<LuaCore**>(lua_getextraspace(L)); }

  // The main state; null once closed.
  lua_State* State() const { return L_; }
  bool IsOpen() const { return L_ != nullptr; }
  // Closes the state: runs the finalizers of every script value and host handle.
  void Close();

  // Every host reference into the state goes through this pair, so the count is exact.
  // Ref takes a reference to the value at `index` of `L` (nil gives LUA_REFNIL, not counted).
  int Ref(lua_State* L, int index);
  void Unref(int ref);
  int HeldReferences() const { return heldReferences_; }

  // Host entries (chunks, callbacks, resumed step routines, protected table accesses) running right
  // now; disposal waits for zero. Every entry goes through the pair, so the outermost one starts and
  // ends the limits' watch.
  int runDepth = 0;
  void BeginRun() {
    if (runDepth++ == 0) limits.EntryBegins();
  }
  void EndRun() {
    if (--runDepth == 0) limits.EntryEnds();
  }
  // The time and memory limits of this state, from the host context when it was made.
  LuaLimits limits;

  // Failure text stored inside a C++ scope; raised by RaisePending once the scope is left.
  void SetPending(std::string_view text);
  void SetPending(std::string_view prefix, std::string_view text);
  // Pushes "<where>" + pending text and raises it. Call only from a frame without C++ objects.
  static int RaisePending(lua_State* L, bool withWhere = true);

  // Installs a class under its global name. A class costs an environment only what its scripts use:
  // its table is made at once, empty, and gets its static members and metatable at its first use
  // (ReadyClassTable); the metatable of its handles and their members come with its first handle.
  void InstallClass(const ClassInfo& info);
  void InstallEnum(const EnumInfo& info);
  // The class's tables with the handle side made; null when the class is not installed here.
  const ClassTables* HandleTables(const ClassInfo& info);
  // [index] a class table: its class, its static side filled if this is its first use; null when
  // the table is no class table of this environment. Leaves the stack as it was.
  static const ClassInfo* ReadyClassTable(lua_State* L, int index);
  // Pushes a ready class's static-properties and hidden-members tables.
  static void PushStaticLookups(lua_State* L, const ClassInfo& info);
  // Pushes the standard library's `next`, as it was before any script ran.
  static void PushNext(lua_State* L);

  int cacheRef = LUA_NOREF;           // light userdata key -> handle, weak values
  int arrayMetatableRef = LUA_NOREF;  // metatable of host arrays
  int classOfTableRef = LUA_NOREF;    // class table -> light userdata ClassInfo*
  int unusedClassMetatableRef = LUA_NOREF;
  int nextRef = LUA_NOREF;            // the standard library's next

  void AddLoader(Loader loader);

  LuaEnv* owner = nullptr;  // the LuaEnv that created this core, while it lives

 private:
  void InstallBuiltins();
  // The fills allocate no C++ objects: a Lua error (out of memory) may leave them from inside.
  void FillHidden(const ClassInfo& info, ClassTables& tables);
  void FillClassTable(const ClassInfo& info, ClassTables& tables);
  void FillHandleTables(const ClassInfo& info, ClassTables& tables);
  // Pushes the table at a dotted global path, creating missing parts ("Zel_Framework.X" -> _G.Zel_Framework).
  void PushPathParent(std::string_view qualifiedName, std::string_view& lastPart);

  lua_State* L_ = nullptr;
  bool closing_ = false;
  int heldReferences_ = 0;
  std::string pending_;
  std::unique_ptr<WarningState> warnings_;  // a Lua warning being put together from its pieces
  std::vector<ClassTables> classes_;
  std::vector<std::unique_ptr<Loader>> loaders_;
};

// One host entry into the state for as long as it lives (LuaCore::BeginRun / EndRun).
class RunScope {
 public:
  explicit RunScope(lua_State* L) : core_(LuaCore::Of(L)) { core_.BeginRun(); }
  ~RunScope() { core_.EndRun(); }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  LuaCore& core_;
};

// The traceback handler used by every host-made protected call: keeps the message, stores
// "stack traceback:..." under a registry key for TakeTraceback.
int MessageHandler(lua_State* L);
// The same for the calls of a LuaCallSeries: the trace is the one the failing call would have
// given called by the host on its own (the series' loop below it is left out).
int SeriesMessageHandler(lua_State* L);
std::string TakeTraceback(lua_State* L);
// The message of the error value at the top of the stack (a string, or a description).
std::string ErrorText(lua_State* L, int index);

}  // namespace nuvo::lua_detail

#include "engine/lua/lua_core.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/lua/lua_array.h"
#include "engine/lua/lua_class_info.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_guard.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_invoke.h"
#include "engine/lua/lua_member_access.h"
#include "engine/lua/lua_sandbox.h"

namespace nuvo::lua_detail {
// Lua warnings (for example an error inside a finalizer) become warning lines; control
// messages ("@on", "@off") are ignored. One per state, which keeps the pieces of its warnings.
struct WarningState {
  std::string text;
  bool control = false;
};

namespace {

const char kTracebackKey = 0;

// Writes one log line without letting a C++ exception reach the Lua frames above.
void LogLine(LogType type, const char* text, std::size_t size) noexcept {
  try {
    Log::Write(type, std::string_view(text, size));
  } catch (...) {
  }
}

// print(...): the values, separated by tabs, as one information line of the engine's log.
int Print(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    luaL_tolstring(L, i, nullptr);  // [-1] the value as text
    if (i > 1) luaL_addchar(&b, '\t');
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);  // [-1] the line
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  LogLine(LogType::Log, text, size);
  return 0;
}

void Warn(void* ud, const char* message, int toContinue) {
  auto* state = static_cast<WarningState*>(ud);
  try {
    if (state->text.empty() && !state->control && message[0] == '@') state->control = true;
    if (!state->control) state->text += message;
    if (toContinue == 0) {
      if (!state->control) {
        std::string line = "Lua warning: " + state->text;
        LogLine(LogType::Warning, line.data(), line.size());
      }
      state->text.clear();
      state->control = false;
    }
  } catch (...) {
  }
}

// IsNull(value): true for nil and for handles of destroyed engine objects.
int IsNull(lua_State* L) {
  bool null = lua_isnoneornil(L, 1);
  if (!null)
    if (Handle* h = ToHandle(L, 1)) null = IsDestroyed(h);
  lua_pushboolean(L, null ? 1 : 0);
  return 1;
}

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  std::string line = std::string("unprotected Lua error: ") + (message != nullptr ? message : "(no message)");
  LogLine(LogType::Error, line.data(), line.size());
  return 0;  // Lua aborts the process after this
}

// The module loader as a package searcher: [1] module name -> chunk, rewritten name
// (or a reason when the loader has nothing). kRaise after storing the failure.
int RunLoader(lua_State* L) noexcept {
  LuaCore& core = LuaCore::Of(L);
  const auto* loader = static_cast<const LuaCore::Loader*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (lua_type(L, 1) != LUA_TSTRING) return 0;
  std::size_t size = 0;
  const char* requested = lua_tolstring(L, 1, &size);
  return Guarded(L, CallSite{.module = std::string_view(requested, size)}, [&] {
    std::string name(requested, size);
    std::optional<std::vector<std::uint8_t>> bytes = (*loader)(name);
    if (!bytes) {
      lua_pushfstring(L, "no host loader gave '%s'", requested);
      return 1;
    }
    std::string_view code(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (code.starts_with("\xEF\xBB\xBF")) code.remove_prefix(3);  // a UTF-8 byte-order mark
    // "@name": error messages and tracebacks show the rewritten name ("Lumo/HotfixMain.lua.txt:3:").
    const std::string chunkName = "@" + name;
    if (luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) {
      core.SetPending("error loading module '" + std::string(requested, size) + "' from '" + name + "':\n\t" +
                      ErrorText(L, -1));
      return kRaise;
    }
    lua_pushlstring(L, name.data(), name.size());  // second value: passed to the chunk, as for files
    return 2;
  });
}

int Searcher(lua_State* L) {
  const int n = RunLoader(L);
  if (n != kRaise) return n;
  return LuaCore::RaisePending(L, false);
}

void SetField(lua_State* L, int table, const char* key, lua_CFunction f) {
  table = lua_absindex(L, table);
  lua_pushcfunction(L, f);
  lua_setfield(L, table, key);
}

int NewInternalRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

}  // namespace

// A Lua state is made by whoever needs one: the scripts' environment (which the scripts restart
// through LumoManager.Instance, a static of their API), tools and tests. Each takes the script limits
// of the host context installed at the time, so no maker can forget them.
LuaCore::LuaCore()
    : limits(HostContext::Current().scripts.timeLimitSeconds,
             static_cast<std::size_t>(std::max(HostContext::Current().scripts.memoryLimitMb, 0)) * 1024 * 1024) {
  L_ = lua_newstate(&LuaLimits::Allocate, &limits);
  if (L_ == nullptr) throw LuaError("cannot create a Lua state: out of memory");
  *static_cast<LuaCore**>(lua_getextraspace(L_)) = this;
  lua_atpanic(L_, &Panic);
  warnings_ = std::make_unique<WarningState>();
  lua_setwarnf(L_, &Warn, warnings_.get());
  luaL_openlibs(L_);
  LuaSandbox::Apply(L_);
  limits.Install(L_);
  InstallBuiltins();
  auto& registry = LuaRegistry::Instance();
  for (const auto& info : registry.Classes()) InstallClass(*info);
  for (const auto& info : registry.Enums()) InstallEnum(*info);
  registry.Attach(this);
}

LuaCore::~LuaCore() { Close(); }

void LuaCore::Close() {
  if (L_ == nullptr) return;
  LuaRegistry::Instance().Detach(this);
  limits.Detach();  // the watchdog's monitor lets go of the state before it closes
  // The state reads as closed while finalizers run: host values they release skip it, and
  // callbacks they might call fail instead of running in a half-closed state.
  lua_State* L = std::exchange(L_, nullptr);
  closing_ = true;
  lua_close(L);
  closing_ = false;
  classes_.clear();
  loaders_.clear();
}

int LuaCore::Ref(lua_State* L, int index) {
  lua_pushvalue(L, index);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  if (ref != LUA_REFNIL && ref != LUA_NOREF) ++heldReferences_;
  return ref;
}

void LuaCore::Unref(int ref) {
  if (ref == LUA_REFNIL || ref == LUA_NOREF) return;
  --heldReferences_;
  if (L_ != nullptr && !closing_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

void LuaCore::SetPending(std::string_view text) { pending_.assign(text); }

void LuaCore::SetPending(std::string_view prefix, std::string_view text) {
  pending_.assign(prefix);
  pending_.append(text);
}

int LuaCore::RaisePending(lua_State* L, bool withWhere) {
  LuaCore& core = Of(L);
  if (withWhere)
    luaL_where(L, 1);  // "chunk:line: " of the script that made the call
  else
    lua_pushliteral(L, "");
  lua_pushlstring(L, core.pending_.data(), core.pending_.size());
  lua_concat(L, 2);
  return lua_error(L);
}

void LuaCore::InstallBuiltins() {
  lua_State* L = L_;
  // Identity cache: one handle per host object while scripts hold it.
  lua_newtable(L);                   // [-1] cache
  lua_newtable(L);                   // [-1] its metatable
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  cacheRef = NewInternalRef(L);

  lua_newtable(L);  // [-1] metatable of host arrays
  SetField(L, -1, "__index", &ArrayIndex);
  SetField(L, -1, "__newindex", &ArrayNewIndex);
  SetField(L, -1, "__len", &ArrayLength);
  SetField(L, -1, "__gc", &ArrayGc);
  SetField(L, -1, "__tostring", &ArrayToString);
  lua_pushliteral(L, "host array");
  lua_setfield(L, -2, "__name");
  arrayMetatableRef = NewInternalRef(L);

  lua_newtable(L);  // [-1] class table -> ClassInfo*, for the classes' first use
  classOfTableRef = NewInternalRef(L);
  lua_newtable(L);  // [-1] the metatable of class tables no script has used yet
  SetField(L, -1, "__index", &UnusedClassIndex);
  SetField(L, -1, "__newindex", &UnusedClassNewIndex);
  SetField(L, -1, "__call", &UnusedClassCall);
  SetField(L, -1, "__tostring", &UnusedClassToString);
  SetField(L, -1, "__pairs", &UnusedClassPairs);
  unusedClassMetatableRef = NewInternalRef(L);
  lua_getglobal(L, "next");  // [-1] the library's next, before any script can replace it
  nextRef = NewInternalRef(L);

  lua_pushglobaltable(L);  // [-1] _G
  SetField(L, -1, "print", &Print);
  SetField(L, -1, "IsNull", &IsNull);
  lua_pop(L, 1);
}

void LuaCore::AddLoader(Loader loader) {
  if (L_ == nullptr) throw LuaError("the Lua environment was disposed");
  lua_State* L = L_;
  StackRestore restore(L);
  loaders_.push_back(std::make_unique<Loader>(std::move(loader)));
  // The real package table, even when scripts replaced the global `package`.
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);  // [-1] loaded modules
  lua_pushliteral(L, "package");
  if (lua_rawget(L, -2) != LUA_TTABLE) throw LuaError("the package library is not loaded");  // [-1] package
  lua_pushliteral(L, "searchers");
  if (lua_rawget(L, -2) != LUA_TTABLE) throw LuaError("package.searchers is not a table");  // [-1] searchers
  // Host loaders come after package.preload, in the order added.
  const auto position = static_cast<lua_Integer>(1 + loaders_.size());
  for (auto i = static_cast<lua_Integer>(lua_rawlen(L, -1)); i >= position; --i) {
    lua_rawgeti(L, -1, i);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushlightuserdata(L, loaders_.back().get());
  lua_pushcclosure(L, &Searcher, 1);
  lua_rawseti(L, -2, position);
}

const LuaCore::ClassTables* LuaCore::HandleTables(const ClassInfo& info) {
  if (info.id < 0 || static_cast<std::size_t>(info.id) >= classes_.size()) return nullptr;
  ClassTables& t = classes_[static_cast<std::size_t>(info.id)];
  if (t.classTableRef == LUA_NOREF) return nullptr;
  if (!t.handlesReady) FillHandleTables(info, t);
  return &t;
}

const ClassInfo* LuaCore::ReadyClassTable(lua_State* L, int index) {
  LuaCore& core = Of(L);
  index = lua_absindex(L, index);
  luaL_checkstack(L, 12, nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.classOfTableRef);  // [-1] class table -> ClassInfo*
  lua_pushvalue(L, index);
  lua_rawget(L, -2);  // [-1] the class, or nil
  const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  if (info == nullptr) return nullptr;
  ClassTables& t = core.classes_[static_cast<std::size_t>(info->id)];
  if (!t.classTableReady) core.FillClassTable(*info, t);
  return info;
}

void LuaCore::PushStaticLookups(lua_State* L, const ClassInfo& info) {
  const ClassTables& t = Of(L).classes_[static_cast<std::size_t>(info.id)];
  lua_rawgeti(L, LUA_REGISTRYINDEX, t.staticPropertiesRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, t.hiddenRef);
}

void LuaCore::PushNext(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, Of(L).nextRef); }

void LuaCore::PushPathParent(std::string_view qualifiedName, std::string_view& lastPart) {
  lua_State* L = L_;
  lua_pushglobaltable(L);  // [-1] _G
  std::size_t start = 0;
  for (std::size_t dot = qualifiedName.find('.'); dot != std::string_view::npos;
       start = dot + 1, dot = qualifiedName.find('.', start)) {
    std::string_view part = qualifiedName.substr(start, dot - start);
    lua_pushlstring(L, part.data(), part.size());
    if (lua_rawget(L, -2) != LUA_TTABLE) {  // [-1] the namespace table, created when missing
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
  }
  lastPart = qualifiedName.substr(start);
}

void LuaCore::InstallClass(const ClassInfo& info) {
  if (L_ == nullptr) return;
  lua_State* L = L_;
  StackRestore restore(L);
  if (classes_.size() <= static_cast<std::size_t>(info.id)) classes_.resize(static_cast<std::size_t>(info.id) + 1);
  ClassTables& t = classes_[static_cast<std::size_t>(info.id)];
  if (t.classTableRef != LUA_NOREF) return;
  // The class table: an existing table at the name is kept (it may hold nested classes).
  std::string_view last;
  PushPathParent(info.qualifiedName, last);  // [-1] parent
  lua_pushlstring(L, last.data(), last.size());
  if (lua_rawget(L, -2) != LUA_TTABLE) {  // [-1] class table
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  // Its members come with its first use: until then it carries the shared metatable of unused classes.
  lua_rawgeti(L, LUA_REGISTRYINDEX, classOfTableRef);  // [-1] class table -> ClassInfo*
  lua_pushvalue(L, -2);
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_rawgeti(L, LUA_REGISTRYINDEX, unusedClassMetatableRef);
  lua_setmetatable(L, -2);
  t.classTableRef = NewInternalRef(L);
}

namespace {

// Calls f(c) for the class and each of its bases, base first, so that derived members replace base
// ones. Allocates nothing: a Lua error raised inside f (out of memory) leaves no C++ object behind.
template <class F>
void BaseFirst(const ClassInfo* info, F&& f) {
  if (info->base != nullptr) BaseFirst(info->base, f);
  f(info);
}

}  // namespace

void LuaCore::FillHidden(const ClassInfo& info, ClassTables& t) {
  if (t.hiddenRef != LUA_NOREF) return;
  lua_State* L = L_;
  lua_newtable(L);  // [-1] hidden
  BaseFirst(&info, [L](const ClassInfo* c) {
    for (const std::string& name : c->hidden) {
      lua_pushlstring(L, name.data(), name.size());
      lua_pushboolean(L, 1);
      lua_rawset(L, -3);
    }
  });
  t.hiddenRef = NewInternalRef(L);
}

void LuaCore::FillClassTable(const ClassInfo& info, ClassTables& t) {
  lua_State* L = L_;
  const int top = lua_gettop(L);
  FillHidden(info, t);
  lua_rawgeti(L, LUA_REGISTRYINDEX, t.hiddenRef);  // [-1] hidden
  lua_newtable(L);                                  // [-1] static properties
  const int hidden = lua_absindex(L, -2), staticProperties = hidden + 1;
  BaseFirst(&info, [L, staticProperties](const ClassInfo* c) {
    for (const auto& [name, p] : c->staticProperties) {
      lua_pushlstring(L, name.data(), name.size());
      lua_pushlightuserdata(L, p.get());
      lua_rawset(L, staticProperties);
    }
  });
  BaseFirst(&info, [L, staticProperties](const ClassInfo* c) {
    for (const std::string& name : c->hidden) {
      lua_pushlstring(L, name.data(), name.size());
      lua_pushnil(L);
      lua_rawset(L, staticProperties);
    }
  });

  // Class table: static methods live in it; static properties and constants go through its metatable.
  lua_rawgeti(L, LUA_REGISTRYINDEX, t.classTableRef);  // [-1] class table
  const int classTable = lua_absindex(L, -1);
  BaseFirst(&info, [L, &info, classTable](const ClassInfo* c) {
    for (const auto& [name, m] : c->staticMethods) {
      if (c->hidden.contains(name) || info.hidden.contains(name)) continue;
      lua_pushlstring(L, name.data(), name.size());
      PushMethod(L, *m);
      lua_rawset(L, classTable);
    }
  });
  lua_newtable(L);  // [-1] class metatable
  lua_pushfstring(L, "class %s", info.qualifiedName.c_str());
  lua_setfield(L, -2, "__name");
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushvalue(L, staticProperties);
  lua_pushvalue(L, hidden);
  lua_pushcclosure(L, &StaticIndex, 3);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushvalue(L, staticProperties);
  lua_pushvalue(L, hidden);
  lua_pushcclosure(L, &StaticNewIndex, 3);
  lua_setfield(L, -2, "__newindex");
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushcclosure(L, &ConstructCall, 1);
  lua_setfield(L, -2, "__call");
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushcclosure(L, &ClassToString, 1);
  lua_setfield(L, -2, "__tostring");
  lua_setmetatable(L, classTable);
  lua_pop(L, 1);

  lua_settop(L, staticProperties);
  t.staticPropertiesRef = NewInternalRef(L);
  lua_settop(L, top);
  t.classTableReady = true;
}

void LuaCore::FillHandleTables(const ClassInfo& info, ClassTables& t) {
  lua_State* L = L_;
  StackRestore restore(L);
  if (!lua_checkstack(L, 12)) throw LuaError("Lua stack overflow");
  FillHidden(info, t);
  lua_newtable(L);  // [-1] methods
  lua_newtable(L);  // [-1] properties
  lua_rawgeti(L, LUA_REGISTRYINDEX, t.hiddenRef);  // [-1] hidden
  const int methods = lua_absindex(L, -3), properties = methods + 1, hidden = methods + 2;
  bool hasProperties = false;
  BaseFirst(&info, [L, methods, properties, &hasProperties](const ClassInfo* c) {
    for (const auto& [name, m] : c->methods) {
      lua_pushlstring(L, name.data(), name.size());
      PushMethod(L, *m);
      lua_rawset(L, methods);
    }
    for (const auto& [name, p] : c->properties) {
      lua_pushlstring(L, name.data(), name.size());
      lua_pushlightuserdata(L, p.get());
      lua_rawset(L, properties);
      hasProperties = true;
    }
  });
  BaseFirst(&info, [L, methods, properties](const ClassInfo* c) {
    for (const std::string& name : c->hidden)
      for (int table : {methods, properties}) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnil(L);
        lua_rawset(L, table);
      }
  });

  lua_newtable(L);  // [-1] metatable of the class's handles
  const int mt = lua_absindex(L, -1);
  lua_pushstring(L, info.qualifiedName.c_str());
  lua_setfield(L, mt, "__name");
  SetField(L, mt, "__gc", &HandleGc);
  SetField(L, mt, "__tostring", &HandleToString);
  BaseFirst(&info, [L, mt](const ClassInfo* c) {  // a derived class's operator replaces its base's
    for (const auto& [name, op] : c->operators) {
      PushOperator(L, *op);
      lua_setfield(L, mt, name.c_str());
    }
  });
  if (!hasProperties) {
    // Methods only: the VM looks methods up in a plain table; a miss reaches MissingMember.
    lua_newtable(L);  // [-1] metatable of the methods table
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
    lua_pushvalue(L, hidden);
    lua_pushcclosure(L, &MissingMember, 2);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, methods);
    lua_pushvalue(L, methods);
  } else {
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
    lua_pushvalue(L, methods);
    lua_pushvalue(L, properties);
    lua_pushvalue(L, hidden);
    lua_pushcclosure(L, &InstanceIndex, 4);
  }
  lua_setfield(L, mt, "__index");
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushvalue(L, methods);
  lua_pushvalue(L, properties);
  lua_pushvalue(L, hidden);
  lua_pushcclosure(L, &InstanceNewIndex, 4);
  lua_setfield(L, mt, "__newindex");
  t.metatableRef = NewInternalRef(L);

  lua_settop(L, properties);
  t.propertiesRef = NewInternalRef(L);
  t.methodsRef = NewInternalRef(L);
  t.handlesReady = true;
}

void LuaCore::InstallEnum(const EnumInfo& info) {
  if (L_ == nullptr) return;
  lua_State* L = L_;
  StackRestore restore(L);
  std::string_view last;
  PushPathParent(info.qualifiedName, last);  // [-1] parent
  lua_pushlstring(L, last.data(), last.size());
  if (lua_rawget(L, -2) != LUA_TTABLE) {  // [-1] enumeration table
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  for (const auto& [name, value] : info.members) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushinteger(L, value);
    lua_rawset(L, -3);
  }
  lua_newtable(L);  // [-1] its metatable: unknown members are errors
  lua_pushlightuserdata(L, const_cast<EnumInfo*>(&info));
  lua_pushcclosure(L, &EnumMissing, 1);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, const_cast<EnumInfo*>(&info));
  lua_pushcclosure(L, &EnumNewIndex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
}

namespace {

// [1] the error value, made a text as every handler reports it.
void ErrorValueAsText(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
      lua_pushstring(L, lua_tostring(L, 1));
    } else if (luaL_callmeta(L, 1, "__tostring") == 0 || lua_type(L, -1) != LUA_TSTRING) {
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_replace(L, 1);
  }
  lua_settop(L, 1);
}

// The runtime's traceback text from `level` to the bottom of the stack.
std::string TracebackFrom(lua_State* L, int level) {
  luaL_traceback(L, L, nullptr, level);
  std::string text = ErrorText(L, -1);
  lua_pop(L, 1);
  return text;
}

// The deepest level of the stack (the bottom frame).
int BottomLevel(lua_State* L) {
  lua_Debug ar;
  int level = 1;
  while (lua_getstack(L, level + 1, &ar) != 0) ++level;
  return level;
}

}  // namespace

int MessageHandler(lua_State* L) {
  // [1] the error value
  ErrorValueAsText(L);
  luaL_traceback(L, L, nullptr, 1);  // [2] "stack traceback:..."
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
  return 1;
}

int SeriesMessageHandler(lua_State* L) {
  // [1] the error value. The stack's bottom frame is the series' loop, the one above it the
  // function it called: the trace is the runtime's as if the host had called that function itself.
  ErrorValueAsText(L);
  constexpr std::string_view kHeader = "stack traceback:";
  const int loop = BottomLevel(L);
  const int called = loop - 1;
  std::string trace;
  try {
    const std::string loopLine = TracebackFrom(L, loop).substr(kHeader.size());
    const auto withoutLoop = [&](std::string text) {
      if (text.ends_with(loopLine)) text.resize(text.size() - loopLine.size());
      return text;
    };
    // The runtime shortens a trace of more than 22 levels to the first 10, the number skipped and
    // the last 11; the called function's trace is one level shorter than the one seen here.
    if (called - 1 > 21) {
      const std::string all = TracebackFrom(L, 1);
      trace = all.substr(0, all.find("\n\t...\t(skipping "));
      trace += "\n\t...\t(skipping " + std::to_string(called - 22) + " levels)";
      trace += withoutLoop(TracebackFrom(L, called - 10)).substr(kHeader.size());
    } else {
      trace = withoutLoop(TracebackFrom(L, 1));
    }
    // Called by the host, the function has no name from the caller's code ("local 'f'" here).
    constexpr std::string_view kLoopName = " in local 'f'";
    lua_Debug ar;
    if (trace.ends_with(kLoopName) && lua_getstack(L, called, &ar) != 0 && lua_getinfo(L, "S", &ar) != 0) {
      std::string name = "?";
      if (*ar.what == 'm')
        name = "main chunk";
      else if (*ar.what != 'C')
        name = std::string("function <") + ar.short_src + ":" + std::to_string(ar.linedefined) + ">";
      trace.replace(trace.size() - kLoopName.size() + 4, std::string_view::npos, name);
    }
  } catch (...) {
    trace.clear();
  }
  lua_pushlstring(L, trace.data(), trace.size());
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
  return 1;
}

std::string TakeTraceback(lua_State* L) {
  std::string out;
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey) == LUA_TSTRING) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    out.assign(s, n);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
  return out;
}

std::string ErrorText(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
  }
  return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

}  // namespace nuvo::lua_detail

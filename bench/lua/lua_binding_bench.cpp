// Cost per call of the binding beside the same operation written directly against the Lua C API,
// measured in the same run: (a) an instance method taking one integer, (b) a property read,
// (c) a method returning a host object, (d) a script function called from the host.
// Each script-side benchmark runs a loop of kCalls calls inside one chunk, so the loop's own cost
// is the same on both sides; items/s is calls per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <memory>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"

namespace {

constexpr int kCalls = 1000;

struct Target {
  long long total = 0;
  Target* other = nullptr;
  int Add(int n) {
    total += n;
    return static_cast<int>(total & 0xffff);
  }
  int Value() const { return static_cast<int>(total & 0xffff); }
  Target* Other() const { return other; }
};

// The same type registered twice: with methods only, and with a property as well (whose handles
// need an __index function instead of a plain methods table).
struct MethodsOnly : Target {};
struct WithProperty : Target {};

void Register() {
  static const bool done = [] {
    nuvo::LuaClass<MethodsOnly>("Bench.MethodsOnly")
        .Method("Add", &MethodsOnly::Add)
        .Method("Other", [](MethodsOnly& t) { return static_cast<MethodsOnly*>(t.other); });
    nuvo::LuaClass<WithProperty>("Bench.WithProperty")
        .Method("Add", &WithProperty::Add)
        .Method("Other", [](WithProperty& t) { return static_cast<WithProperty*>(t.other); })
        .Property("Value", &WithProperty::Value);
    return true;
  }();
  (void)done;
}

// ---- The direct C API version: a userdata holding a pointer, methods in a table, a weak cache.

const char* const kDirectName = "Bench.Direct";

Target* CheckDirect(lua_State* L) { return *static_cast<Target**>(luaL_checkudata(L, 1, kDirectName)); }

int DirectAdd(lua_State* L) {
  Target* t = CheckDirect(L);
  const auto n = static_cast<int>(luaL_checkinteger(L, 2));
  lua_pushinteger(L, t->Add(n));
  return 1;
}

int g_directCacheRef = LUA_NOREF;

void PushDirect(lua_State* L, Target* t) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_directCacheRef);  // [-1] cache
  if (lua_rawgetp(L, -1, t) == LUA_TUSERDATA) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  *static_cast<Target**>(lua_newuserdatauv(L, sizeof(Target*), 0)) = t;
  luaL_setmetatable(L, kDirectName);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, t);
  lua_remove(L, -2);
}

int DirectOther(lua_State* L) {
  PushDirect(L, CheckDirect(L)->Other());
  return 1;
}

// __index of the version with a property: methods from the upvalue table, then "Value".
int DirectIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  const char* key = lua_tostring(L, 2);
  if (key != nullptr && std::strcmp(key, "Value") == 0) {
    lua_pushinteger(L, CheckDirect(L)->Value());
    return 1;
  }
  return luaL_error(L, "no member '%s'", key);
}

void InstallDirect(lua_State* L, bool withIndexFunction) {
  lua_newtable(L);  // [-1] weak-valued cache
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  g_directCacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
  luaL_newmetatable(L, kDirectName);  // [-1] metatable
  lua_newtable(L);                    // [-1] methods
  lua_pushcfunction(L, &DirectAdd);
  lua_setfield(L, -2, "Add");
  lua_pushcfunction(L, &DirectOther);
  lua_setfield(L, -2, "Other");
  if (withIndexFunction) lua_pushcclosure(L, &DirectIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

// A chunk that runs `body` kCalls times on the global `obj`.
std::string Loop(const char* body) {
  return std::string("local obj = obj local x for i = 1, ") + std::to_string(kCalls) + " do " + body + " end return x";
}

struct Fixture {
  std::unique_ptr<nuvo::LuaEnv> env;
  lua_State* L = nullptr;
  int loopRef = LUA_NOREF;
  WithProperty bound;
  WithProperty boundOther;
  MethodsOnly methodsOnly;
  MethodsOnly methodsOnlyOther;
  Target direct;
  Target directOther;

  Fixture(const char* body, bool useDirect, bool directIndexFunction, bool methodsOnlyClass = false) {
    Register();
    env = std::make_unique<nuvo::LuaEnv>();
    L = env->State();
    bound.other = &boundOther;
    methodsOnly.other = &methodsOnlyOther;
    direct.other = &directOther;
    if (useDirect) {
      InstallDirect(L, directIndexFunction);
      PushDirect(L, &direct);
      lua_setglobal(L, "obj");
    } else if (methodsOnlyClass) {
      env->Global().Set("obj", &methodsOnly);
    } else {
      env->Global().Set("obj", &bound);
    }
    std::string chunk = Loop(body);
    luaL_loadbufferx(L, chunk.data(), chunk.size(), "bench", "t");
    loopRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  ~Fixture() { luaL_unref(L, LUA_REGISTRYINDEX, loopRef); }

  void RunLoop() {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loopRef);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_pop(L, 1);
  }
};

void RunLoops(benchmark::State& state, Fixture& f) {
  for (auto _ : state) f.RunLoop();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// (a) obj:Add(i)
void BM_MethodBound(benchmark::State& state) {
  Fixture f("x = obj:Add(i)", false, false, true);
  RunLoops(state, f);
}
void BM_MethodDirect(benchmark::State& state) {
  Fixture f("x = obj:Add(i)", true, false);
  RunLoops(state, f);
}
// (a') the same on a class that also has properties, beside a direct version with an __index function.
void BM_MethodBoundClassWithProperties(benchmark::State& state) {
  Fixture f("x = obj:Add(i)", false, false);
  RunLoops(state, f);
}
void BM_MethodDirectIndexFunction(benchmark::State& state) {
  Fixture f("x = obj:Add(i)", true, true);
  RunLoops(state, f);
}
// (b) obj.Value
void BM_PropertyBound(benchmark::State& state) {
  Fixture f("x = obj.Value", false, false);
  RunLoops(state, f);
}
void BM_PropertyDirect(benchmark::State& state) {
  Fixture f("x = obj.Value", true, true);
  RunLoops(state, f);
}
// (c) obj:Other() returns a host object (the same handle each time).
void BM_ReturnObjectBound(benchmark::State& state) {
  Fixture f("x = obj:Other()", false, false, true);
  RunLoops(state, f);
}
void BM_ReturnObjectDirect(benchmark::State& state) {
  Fixture f("x = obj:Other()", true, false);
  RunLoops(state, f);
}
// (c') the same on a class with properties, beside a direct version with an __index function.
void BM_ReturnObjectBoundClassWithProperties(benchmark::State& state) {
  Fixture f("x = obj:Other()", false, false);
  RunLoops(state, f);
}
void BM_ReturnObjectDirectIndexFunction(benchmark::State& state) {
  Fixture f("x = obj:Other()", true, true);
  RunLoops(state, f);
}

// (d) The host calls a script function with one integer.
const char* const kScriptFunction = "local n = 0 return function(i) n = n + i end";

void BM_CallScriptBound(benchmark::State& state) {
  Register();
  nuvo::LuaEnv env;
  auto callback = env.DoString(kScriptFunction).front().As<std::function<void(int)>>();
  int i = 0;
  for (auto _ : state) callback(++i);
  state.SetItemsProcessed(state.iterations());
}

int Traceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

void BM_CallScriptDirect(benchmark::State& state) {
  Register();
  nuvo::LuaEnv env;
  lua_State* L = env.State();
  luaL_loadstring(L, kScriptFunction);
  lua_call(L, 0, 1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  int i = 0;
  for (auto _ : state) {
    lua_pushcfunction(L, &Traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, ++i);
    if (lua_pcall(L, 1, 0, -3) != LUA_OK) std::abort();
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  state.SetItemsProcessed(state.iterations());
}


// The machine running benchmarks is often shared: the fastest of several repetitions is the
// figure least disturbed by other work, so each benchmark reports it beside the median.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_MethodBound)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MethodDirect)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MethodBoundClassWithProperties)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_MethodDirectIndexFunction)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PropertyBound)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PropertyDirect)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReturnObjectBound)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReturnObjectDirect)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReturnObjectBoundClassWithProperties)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReturnObjectDirectIndexFunction)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CallScriptBound)->Repetitions(5)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_CallScriptDirect)->Repetitions(5)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();

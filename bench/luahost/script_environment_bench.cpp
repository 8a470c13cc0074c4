// What opening the scripts' environment costs with the whole host's script API registered (every
// class and enumeration of the runner's module list), as LumoManager pays it at its Init and again
// at each restart: a new environment alone, and a new environment whose script then reaches a few
// host classes (a constructed value and its operator, a static method, a static field), as an entry
// module does. Beside them, the Lua runtime's own state with its standard libraries, the floor.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "app/host_modules.h"
#include "engine/core/log.h"
#include "engine/lua/lua_env.h"
#include "luahost/script_api.h"

namespace {

// A first script touching classes the way the sample game's scripts do.
const char* kFirstUse = R"(
local v = Vector3(1, 2, 3) + Vector3.one
local path = GameUtility.CombineToNuvoPath("Lumo", "HotfixMain")
local patch = Zel_Framework.GameConfig.EnablePatch
return v.x + #path + (patch and 1 or 0)
)";

void RegisterOnce() {
  static const bool registered = [] {
    nuvo::Log::SetConsole(false);
    ScriptApi::AddRegistrar([] { holdfasts::HostScriptModules().RegisterScriptTypes(); });
    RegisterScriptApi();
    return true;
  }();
  (void)registered;
}

void BM_PlainLuaState(benchmark::State& state) {
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_close(L);
  }
}

void BM_OpenEnvironment(benchmark::State& state) {
  RegisterOnce();
  for (auto _ : state) {
    nuvo::LuaEnv env;
    benchmark::DoNotOptimize(env.State());
  }
}

void BM_OpenEnvironmentAndFirstUse(benchmark::State& state) {
  RegisterOnce();
  for (auto _ : state) {
    nuvo::LuaEnv env;
    benchmark::DoNotOptimize(env.DoString(kFirstUse));
  }
}

}  // namespace

BENCHMARK(BM_PlainLuaState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenEnvironment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenEnvironmentAndFirstUse)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

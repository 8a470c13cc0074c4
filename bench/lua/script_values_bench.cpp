// Value types and tweens from scripts beside what a script would write without them, in the same
// process: `a + b * 2` on Vector3 handles against a pure-Lua table vector class with the same
// metamethods (10^6 times), and 1,000 running UI tweens stepped once (a frame's work) against a plain
// Lua loop easing 1,000 values with the same ease (OutQuad) and storing them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/module_list.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/tween/tween.h"
#include "engine/tween/tweens.h"
#include "engine/tween/ui_tweens.h"

namespace {

const char* kVector3Loop =
    "return function() local a, b = Vector3(1, 2, 3), Vector3(4, 5, 6) local c"
    " for i = 1, 1000000 do c = a + b * 2 end return c end";

const char* kTableVectorLoop = R"(
  local V = {}
  V.__index = V
  local function new(x, y, z) return setmetatable({x = x, y = y, z = z}, V) end
  V.__add = function(a, b) return new(a.x + b.x, a.y + b.y, a.z + b.z) end
  V.__mul = function(a, s) return new(a.x * s, a.y * s, a.z * s) end
  return function() local a, b = new(1, 2, 3), new(4, 5, 6) local c
    for i = 1, 1000000 do c = a + b * 2 end return c end)";

void RunLoop(benchmark::State& state, const char* chunk) {
  nuvo::Log::SetConsole(false);
  nuvo::ModuleList{nuvo::LuaModule()}.RegisterScriptTypes();  // once, however many benchmarks run
  auto env = std::make_unique<nuvo::LuaEnv>();
  nuvo::LuaFunction loop = env->DoString(chunk).front().AsFunction();
  for (auto _ : state) loop.Call();
  state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_Vector3Arithmetic(benchmark::State& state) { RunLoop(state, kVector3Loop); }
void BM_TableVectorArithmetic(benchmark::State& state) { RunLoop(state, kTableVectorLoop); }

constexpr int kTweens = 1000;

// 1,000 transforms each moving under a tween long enough never to end during the run.
void BM_UiTweensStep(benchmark::State& state) {
  nuvo::Log::SetConsole(false);
  std::vector<nuvo::Transform*> targets;
  for (int i = 0; i < kTweens; ++i) {
    nuvo::Transform* t = nuvo::GameObject::Create("t" + std::to_string(i))->GetTransform();
    nuvo::UiTweens::Move(*t, nuvo::Vector3{100, 50, 0}, 1e9)->Easing(nuvo::EasingKind::OutQuad);
    targets.push_back(t);
  }
  nuvo::Tweens::Step(0);
  for (auto _ : state) nuvo::Tweens::Step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * kTweens);
  nuvo::Tweens::Clear();
  nuvo::SceneManager::Get().Reset();
}

// The peer: one Lua loop easing 1,000 positions (x and y) with OutQuad and storing them.
void BM_PlainLuaEaseLoop(benchmark::State& state) {
  nuvo::Log::SetConsole(false);
  auto env = std::make_unique<nuvo::LuaEnv>();
  nuvo::LuaFunction step = env->DoString(R"(
    local items = {}
    for i = 1, 1000 do items[i] = {t = 0, duration = 1e9, fx = 0, fy = 0, tx = 100, ty = 50, x = 0, y = 0} end
    return function(dt)
      for i = 1, #items do
        local it = items[i]
        it.t = it.t + dt
        local p = it.t / it.duration
        if p > 1 then p = 1 end
        local e = 1 - (1 - p) * (1 - p)
        it.x = it.fx + (it.tx - it.fx) * e
        it.y = it.fy + (it.ty - it.fy) * e
      end
    end)").front().AsFunction();
  for (auto _ : state) step.Call(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * kTweens);
}

}  // namespace

BENCHMARK(BM_Vector3Arithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableVectorArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiTweensStep);
BENCHMARK(BM_PlainLuaEaseLoop);
BENCHMARK_MAIN();

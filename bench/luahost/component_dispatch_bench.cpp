// The Update dispatch of script components: one frame's Update step over N LuaBehaviour components
// running the same widget script (each in its own instance environment, with its own object, as
// the game's widgets are), against its peer, the plain Lua loop calling the same N components'
// Update functions (the same calls, without the dispatch's guarantees), frame by frame in
// alternation. A third loop calls them each under pcall and logs a failure (what a script would
// write to keep one failing Update from stopping the others), and a loop over N objects of one
// shared class shows what the per-component copies of the class cost. Each is reported as the
// median nanoseconds a component of a frame, with the medians of the frame-by-frame ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_function.h"
#include "framework/game_config.h"
#include "framework/resource_manager.h"
#include "luahost/lua_behaviour.h"
#include "luahost/lumo_manager.h"

namespace {

namespace fs = std::filesystem;
using Zel_Framework::LumoManager;

// A widget script of the game's usual shape: a class table with a constructor, the six callbacks
// and a dozen helper methods (about 2 KiB); Update does a little arithmetic on the object's state.
const std::string kWidgetClass = [] {
  std::string text =
      "local Widget = {__cname = 'Widget'}\nWidget.__index = Widget\n"
      "function Widget.new(name, component) return setmetatable({name = name, component = component, n = 0, x = 0}, Widget) end\n"
      "function Widget:Awake() end\nfunction Widget:Start() end\nfunction Widget:OnEnable() end\n"
      "function Widget:OnDisable() end\nfunction Widget:OnDestroy() end\n"
      "function Widget:Update() self.n = self.n + 1 self.x = self.x * 0.5 + self.n end\n";
  for (int f = 0; f < 12; ++f)
    text += "function Widget:helper" + std::to_string(f) + "(a, b)\n  local t = {a = a, b = b, n = " + std::to_string(f) +
            "}\n  for k = 1, 3 do t.n = t.n + k end\n  return t\nend\n";
  return text;
}();

// N widget components in the scene, started; the environment holds UPDATES (their Update
// functions) and SHARED (N objects of one class) for the plain loops.
class Fixture {
 public:
  explicit Fixture(int components) {
    nuvo::Log::SetConsole(false);
    std::string pattern = (fs::temp_directory_path() / "holdfasts-bench-dispatch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    nuvo::AssetBundleWriter writer(LumoManager::LuaScriptsBundleName());
    writer.AddTextAsset(LumoManager::BundleAssetPath(LumoManager::ResolveScriptName("Bench.Widget")),
                        kWidgetClass + "CurObj = Widget\n");
    writer.AddTextAsset(LumoManager::BundleAssetPath(LumoManager::ResolveScriptName("Bench.Shared")),
                        kWidgetClass + "return Widget\n");
    const fs::path file = dir_ / "gamescripts.assetbundle";
    if (!writer.WriteToFile(file)) std::abort();
    Zel_Framework::GameConfig::EnablePatch = true;
    Zel_Framework::ResourceManager::Instance()->AddAssetBundle(nuvo::AssetBundle::LoadFromFile(file));
    LumoManager::Instance()->Init();
    nuvo::LuaEnv& env = *LumoManager::Instance()->GetLuaEnv();
    nuvo::LuaTable updates = env.NewTable();
    for (int i = 0; i < components; ++i) {
      nuvo::GameObject* object = nuvo::GameObject::Create("w" + std::to_string(i));
      object->SetActive(false);
      auto* widget = object->AddComponent<LuaBehaviour>();
      widget->luaScriptPath = "Bench.Widget";
      object->SetActive(true);  // Awake runs the script
      updates.RawSet(i + 1, widget->ScriptEnv().RawGet("Update"));
    }
    env.Global().RawSet("UPDATES", updates);
    env.DoString("local Widget = require('Bench.Shared') SHARED = {} for i = 1, " + std::to_string(components) +
                 " do SHARED[i] = Widget.new('s', nil) end");
    nuvo::ComponentDispatcher::Get().RunStart();
    callUpdates_ = env.DoString("return function() local u = UPDATES for i = 1, #u do u[i]() end end").front().AsFunction();
    callShared_ = env.DoString("return function() local s = SHARED for i = 1, #s do s[i]:Update() end end").front().AsFunction();
    callProtected_ = env.DoString(
                           "return function() local u, pcall, print = UPDATES, pcall, print for i = 1, #u do "
                           "local ok, e = pcall(u[i]) if not ok then print(e) end end end")
                         .front()
                         .AsFunction();
  }
  ~Fixture() {
    callUpdates_.Reset();
    callShared_.Reset();
    callProtected_.Reset();
    nuvo::SceneManager::Get().Reset();
    LumoManager::Instance()->Restart();
    fs::remove_all(dir_);
  }
  void PlainLoop() const { callUpdates_.Call(); }
  void ProtectedLoop() const { callProtected_.Call(); }
  void SharedClassLoop() const { callShared_.Call(); }

 private:
  fs::path dir_;
  nuvo::LuaFunction callUpdates_;
  nuvo::LuaFunction callShared_;
  nuvo::LuaFunction callProtected_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <class F>
double Timed(F&& f) {
  const auto begin = std::chrono::steady_clock::now();
  f();
  return Seconds(begin);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each iteration: one frame's Update step through the dispatcher, then the same Updates by the
// plain loop, then by the protected loop, each timed on its own (medians keep the frames that
// another process interrupted out of the figures).
void BM_DispatchAgainstLoops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Fixture fixture(n);
  std::vector<double> dispatch, plain, guarded, ratio, guardedRatio;
  for (auto _ : state) {
    const double d = Timed([] { nuvo::ComponentDispatcher::Get().RunUpdate(); });
    const double p = Timed([&] { fixture.PlainLoop(); });
    const double g = Timed([&] { fixture.ProtectedLoop(); });
    dispatch.push_back(d);
    plain.push_back(p);
    guarded.push_back(g);
    ratio.push_back(d / p);
    guardedRatio.push_back(d / g);
  }
  const double perComponent = 1e9 / n;
  state.counters["dispatch_ns"] = Median(dispatch) * perComponent;
  state.counters["plain_loop_ns"] = Median(plain) * perComponent;
  state.counters["pcall_loop_ns"] = Median(guarded) * perComponent;
  state.counters["to_plain"] = Median(ratio);
  state.counters["to_pcall"] = Median(guardedRatio);
}

// For reference: objects of one shared class, one loop.
void BM_SharedClassLoop(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) fixture.SharedClassLoop();
  Report(state);
}

}  // namespace

BENCHMARK(BM_DispatchAgainstLoops)->Arg(100)->Arg(1000)->Arg(5000)->MinTime(1.0);
BENCHMARK(BM_SharedClassLoop)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK_MAIN();

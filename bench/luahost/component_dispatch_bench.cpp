// The Update dispatch of script components: one frame's Update step over N LuaBehaviour components
// running the same widget script (each in its own instance environment, with its own object, as
// the game's widgets are), beside the plain Lua loop calling the same N components' Update
// functions, and a loop over N objects of one shared class (what a script would write). Reported
// per component; the ratios to the plain loop are in the counters.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
  }
  ~Fixture() {
    callUpdates_.Reset();
    callShared_.Reset();
    nuvo::SceneManager::Get().Reset();
    LumoManager::Instance()->Restart();
    fs::remove_all(dir_);
  }
  void PlainLoop() const { callUpdates_.Call(); }
  void SharedClassLoop() const { callShared_.Call(); }

 private:
  fs::path dir_;
  nuvo::LuaFunction callUpdates_;
  nuvo::LuaFunction callShared_;
};

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The engine's Update step: every component's Update through the dispatcher.
void BM_DispatchUpdate(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) nuvo::ComponentDispatcher::Get().RunUpdate();
  Report(state);
}

// The peer: one Lua loop calling the same components' Update functions.
void BM_PlainLuaLoop(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) fixture.PlainLoop();
  Report(state);
}

// For reference: objects of one shared class, one loop.
void BM_SharedClassLoop(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) fixture.SharedClassLoop();
  Report(state);
}

}  // namespace

BENCHMARK(BM_DispatchUpdate)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_PlainLuaLoop)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK(BM_SharedClassLoop)->Arg(100)->Arg(1000)->Arg(5000);
BENCHMARK_MAIN();

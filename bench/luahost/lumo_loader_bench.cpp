// The script loader's cost: `require` of 500 modules from the scripts asset bundle in a fresh
// environment (every module read from the bundle once, then kept in the script cache), and the
// same requires served from the cache. Reported as time per module; each run checks that no
// module is read from the bundle more than once per environment.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "framework/game_config.h"
#include "framework/resource_manager.h"
#include "luahost/lumo_manager.h"

namespace {

namespace fs = std::filesystem;
using Zel_Framework::LumoManager;

constexpr int kModules = 500;

// A module of about 1.5 KiB: a small class table with a few methods, as the game's scripts are.
std::string ModuleText(int i) {
  std::string text = "local M = {}\nM.__index = M\nM.id = " + std::to_string(i) + "\n";
  for (int f = 0; f < 12; ++f) {
    text += "function M:method" + std::to_string(f) + "(a, b)\n  local t = {a = a, b = b, n = " + std::to_string(f) +
            "}\n  for k = 1, 3 do t.n = t.n + k end\n  return t\nend\n";
  }
  return text + "return M\n";
}

// The scripts bundle in a temporary folder, loaded into the resource manager, and an initialised manager.
class Fixture {
 public:
  Fixture() {
    nuvo::Log::SetConsole(false);
    std::string pattern = (fs::temp_directory_path() / "holdfasts-bench-luahost-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    nuvo::AssetBundleWriter writer(LumoManager::LuaScriptsBundleName());
    for (int i = 1; i <= kModules; ++i)
      writer.AddTextAsset(LumoManager::BundleAssetPath(LumoManager::ResolveScriptName("bench.m" + std::to_string(i))),
                          ModuleText(i));
    const fs::path file = dir_ / "gamescripts.assetbundle";
    if (!writer.WriteToFile(file)) std::abort();
    Zel_Framework::GameConfig::EnablePatch = true;
    Zel_Framework::ResourceManager::Instance()->AddAssetBundle(nuvo::AssetBundle::LoadFromFile(file));
    LumoManager::Instance()->Init();
  }
  ~Fixture() {
    nuvo::SceneManager::Get().Reset();
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
};

const std::string kRequireAll = "for i = 1, " + std::to_string(kModules) + " do require('bench.m' .. i) end";
const std::string kForgetAll = "for i = 1, " + std::to_string(kModules) + " do package.loaded['bench.m' .. i] = nil end";

// Fresh environment each run (Restart: cache cleared), so every module comes from the bundle.
void BM_RequireFromBundle(benchmark::State& state) {
  Fixture fixture;
  LumoManager* lumo = LumoManager::Instance();
  std::size_t worstReads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lumo->Restart();
    const std::size_t before = lumo->BundleScriptReads();
    state.ResumeTiming();
    lumo->GetLuaEnv()->DoString(kRequireAll);
    state.PauseTiming();
    worstReads = std::max(worstReads, lumo->BundleScriptReads() - before);
    state.ResumeTiming();
  }
  if (worstReads != static_cast<std::size_t>(kModules))
    state.SkipWithError("a module was read from the bundle more (or less) than once in one environment");
  state.SetItemsProcessed(state.iterations() * kModules);
  state.counters["bundle_reads_per_env"] = static_cast<double>(worstReads);
  state.counters["us_per_module"] = benchmark::Counter(static_cast<double>(state.iterations() * kModules),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RequireFromBundle)->Unit(benchmark::kMillisecond);

// The same environment again after package.loaded forgot the modules: served from the script cache.
void BM_RequireFromCache(benchmark::State& state) {
  Fixture fixture;
  LumoManager* lumo = LumoManager::Instance();
  lumo->GetLuaEnv()->DoString(kRequireAll);
  const std::size_t before = lumo->BundleScriptReads();
  for (auto _ : state) {
    state.PauseTiming();
    lumo->GetLuaEnv()->DoString(kForgetAll);
    state.ResumeTiming();
    lumo->GetLuaEnv()->DoString(kRequireAll);
  }
  const std::size_t extra = lumo->BundleScriptReads() - before;
  if (extra != 0) state.SkipWithError("the cache did not serve the second requires");
  state.SetItemsProcessed(state.iterations() * kModules);
  state.counters["extra_bundle_reads"] = static_cast<double>(extra);
  state.counters["us_per_module"] = benchmark::Counter(static_cast<double>(state.iterations() * kModules),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RequireFromCache)->Unit(benchmark::kMillisecond);

// Baseline: the same 500 texts compiled and run as plain chunks, without require and the loader.
void BM_CompileAndRunBaseline(benchmark::State& state) {
  Fixture fixture;
  nuvo::LuaEnv* env = LumoManager::Instance()->GetLuaEnv();
  std::vector<std::string> texts;
  for (int i = 1; i <= kModules; ++i) texts.push_back(ModuleText(i));
  for (auto _ : state)
    for (const std::string& text : texts) env->DoString(text, "module");
  state.SetItemsProcessed(state.iterations() * kModules);
  state.counters["us_per_module"] = benchmark::Counter(static_cast<double>(state.iterations() * kModules),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CompileAndRunBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

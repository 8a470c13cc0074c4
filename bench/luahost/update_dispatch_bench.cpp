// The watchdog's cost on the frame's Update dispatch: 1,000 Lua-scripted components, each with a
// small Update, stepped one frame per iteration, in an environment made with the script time limit
// at 5 s (the count hook set) and at 0 (no hook). The two share the build and run side by side, so
// their ratio is the hook's cost (the host's budget for it is 3%).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/frame_loop.h"
#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "framework/game_config.h"
#include "framework/resource_manager.h"
#include "luahost/lua_behaviour.h"
#include "luahost/luahost_component_types.h"
#include "luahost/lumo_manager.h"
#include "luahost/script_api.h"

namespace {

namespace fs = std::filesystem;
using Zel_Framework::LumoManager;

constexpr int kComponents = 1000;

// A component script of the CurObj protocol whose Update does a little work each frame.
const char* kTicker = R"(
local Ticker = {}
Ticker.__cname = "Ticker"
Ticker.__index = Ticker
function Ticker.new(cname, component) return setmetatable({n = 0, total = 0}, Ticker) end
function Ticker:Awake() end
function Ticker:Start() end
function Ticker:Update()
  self.n = self.n + 1
  for i = 1, 8 do self.total = self.total + i * self.n end
end
function Ticker:OnEnable() end
function Ticker:OnDisable() end
function Ticker:OnDestroy() end
CurObj = Ticker
)";

// The scripts bundle, a manager whose environment was made under `seconds`, and the components.
class Scene {
 public:
  explicit Scene(double seconds) {
    nuvo::Log::SetConsole(false);
    context_.scripts.timeLimitSeconds = seconds;
    std::string pattern = (fs::temp_directory_path() / "holdfasts-bench-dispatch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    RegisterScriptApi();
    RegisterLuaHostComponentTypes();
    nuvo::AssetBundleWriter writer(LumoManager::LuaScriptsBundleName());
    writer.AddTextAsset(LumoManager::BundleAssetPath(LumoManager::ResolveScriptName("Bench.Ticker")), std::string(kTicker));
    const fs::path file = dir_ / "gamescripts.assetbundle";
    if (!writer.WriteToFile(file)) std::abort();
    Zel_Framework::GameConfig::EnablePatch = true;
    Zel_Framework::ResourceManager::Instance()->AddAssetBundle(nuvo::AssetBundle::LoadFromFile(file));
    LumoManager::Instance()->Init();
    const nlohmann::json prefab = {
        {"name", "Ticker"}, {"components", nlohmann::json::array({{{"type", "LuaBehaviour"}, {"luaScriptPath", "Bench.Ticker"}}})}};
    std::string error;
    for (int i = 0; i < kComponents; ++i)
      if (nuvo::SceneLoader::InstantiatePrefab(prefab, nullptr, error) == nullptr) std::abort();
    nuvo::FrameLoop::RunFrame();  // every component started
  }
  ~Scene() {
    nuvo::SceneManager::Get().Reset();
    fs::remove_all(dir_);
  }

 private:
  nuvo::HostContext context_;
  nuvo::HostContext::Use use_{context_};
  fs::path dir_;
};

// Arg: the script time limit in seconds (0: the watchdog off).
void BM_UpdateDispatch(benchmark::State& state) {
  Scene scene(static_cast<double>(state.range(0)));
  for (auto _ : state) nuvo::FrameLoop::RunFrame();
  state.SetItemsProcessed(state.iterations() * kComponents);
  state.SetLabel(state.range(0) > 0 ? "watchdog on (5 s)" : "watchdog off (0)");
}
BENCHMARK(BM_UpdateDispatch)->Arg(0)->Arg(5)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

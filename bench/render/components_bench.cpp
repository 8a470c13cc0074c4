// What the game's UI components cost against the same screens without them, each pair measured in
// the same run with their repetitions interleaved, the fastest repetition of each compared:
//   Labels/plain, Labels/gradient — 1,000 labels drawn in a frame, without and with a Gradient each
//     (goal: gradient ≤ 1.25 × plain);
//   Images/plain, Images/ownMaterial, Images/flowlight — 200 images animated in a frame: plain (one
//     batch), each with its own material of the default shader, each with a SetFlowlight sweeping
//     (goal: flowlight ≤ 1.5 × ownMaterial, the same batching; the ratio to plain is reported too);
//   Tap/button, Tap/touchRelay — a press and release through the event system reaching a Lua
//     function: a Button's onClick listener against a TouchEventCom click callback (goal ≤ 1.5×).
// The ratios of the wall times and of the CPU times (of every thread for the frames: the rasteriser
// works on threads of its own) are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/host_modules.h"
#include "bench/render/frame_bench_support.h"
#include "components/game_component_types.h"
#include "components/gradient.h"
#include "components/set_flowlight.h"
#include "components/touch_event_com.h"
#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/lua/lua_env.h"
#include "engine/render/pointer_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

using frame_bench::FrameAndSync;
using frame_bench::Fastest;
using frame_bench::StartRenderer;

// A control at a place of the screen (pixels from the bottom-left), under `parent`.
nuvo::GameObject* Placed(nuvo::GameObject* parent, float x, float y, float w, float h) {
  nuvo::GameObject* object = nuvo::GameObject::Create("control", parent);
  auto* rt = object->AddComponent<nuvo::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = {x, y};
  rt->sizeDelta = {w, h};
  return object;
}

nuvo::GameObject* NewCanvas() {
  nuvo::GameObject* canvas = nuvo::GameObject::Create("Canvas");
  canvas->AddComponent<nuvo::Canvas>();
  return canvas;
}

void Clear() {
  nuvo::SceneManager::Get().Reset();
  nuvo::ComponentDispatcher::Get().FlushDestroyed();
}

void Labels(benchmark::State& state) {
  StartRenderer();
  const bool gradient = state.range(0) != 0;
  nuvo::GameObject* canvas = NewCanvas();
  for (int i = 0; i < 1000; ++i) {
    nuvo::GameObject* label = Placed(canvas, static_cast<float>((i % 12) * 160), static_cast<float>((i / 12) % 40 * 27), 160, 27);
    auto* text = label->AddComponent<nuvo::Text>();
    text->SetText(i % 2 == 0 ? "Holdfasts 1.0.1" : "进入游戏 微信登录");
    text->SetFontSize(18);
    if (gradient) label->AddComponent<Gradient>()->topColor = {255, 220, 120, 255};
  }
  FrameAndSync();
  for (auto _ : state) FrameAndSync();
  Clear();
}
BENCHMARK(Labels)
    ->ArgName("gradient")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->MeasureProcessCPUTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", Fastest);

enum class ImageKind { Plain, OwnMaterial, Flowlight };

void Images(benchmark::State& state) {
  StartRenderer();
  nuvo::Time::SetFixedStep(1.0 / 60);
  const auto kind = static_cast<ImageKind>(state.range(0));
  const auto text = nuvo::Files::ReadAllText(std::string(HOLDFASTS_SOURCE_DIR) + "/content/UI/Effects/Flowlight.shader");
  const nuvo::Shader::File file = nuvo::Shader::ParseFile(text.value_or(""));
  nuvo::Shader shader(file.name, file.source);
  RegisterGameComponentTypes();
  std::vector<std::unique_ptr<nuvo::Material>> materials;
  nuvo::GameObject* canvas = NewCanvas();
  for (int i = 0; i < 200; ++i) {
    nuvo::GameObject* object = Placed(canvas, static_cast<float>((i % 20) * 96), static_cast<float>((i / 20) * 108), 90, 100);
    if (kind == ImageKind::Flowlight) {
      // As a screen's document puts it on: the shader named, set before the component's Awake.
      const nlohmann::json effect = {
          {"name", "flow"},
          {"components", {{{"type", "Image"}}, {{"type", "SetFlowlight"}, {"shader", file.name}, {"length", 0.3}}}}};
      std::string error;
      if (nuvo::SceneLoader::InstantiatePrefab(effect, object, error) == nullptr) state.SkipWithError(error.c_str());
      continue;
    }
    auto* image = object->AddComponent<nuvo::Image>();
    image->SetColor(nuvo::Color{0.2f, 0.4f, 0.8f, 1});
    if (kind == ImageKind::OwnMaterial) {
      materials.push_back(std::make_unique<nuvo::Material>(nullptr));
      image->SetMaterial(materials.back().get());
    }
  }
  // A shader that does not build would draw the default: that is not what is measured.
  int failures = 0;
  const int receiver = nuvo::Log::AddReceiver([&](const std::string&, const std::string&, nuvo::LogType type) {
    failures += type == nuvo::LogType::Error || type == nuvo::LogType::Exception ? 1 : 0;
  });
  FrameAndSync();
  nuvo::Log::RemoveReceiver(receiver);
  if (failures > 0) state.SkipWithError("the flow-light shader does not build");
  for (auto _ : state) FrameAndSync();
  Clear();
  nuvo::Time::SetFixedStep(0);
}
BENCHMARK(Images)
    ->ArgName("kind")
    ->Arg(static_cast<int>(ImageKind::Plain))
    ->Arg(static_cast<int>(ImageKind::OwnMaterial))
    ->Arg(static_cast<int>(ImageKind::Flowlight))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->MeasureProcessCPUTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", Fastest);

void Tap(benchmark::State& state) {
  const bool relay = state.range(0) != 0;
  nuvo::Log::SetConsole(false);
  holdfasts::HostScriptModules().RegisterScriptTypes();
  nuvo::Screen::SetSize(1920, 1080);
  nuvo::GameObject* canvas = NewCanvas();
  nuvo::GameObject* control = Placed(canvas, 100, 100, 200, 80);
  control->AddComponent<nuvo::Image>();
  auto env = std::make_unique<nuvo::LuaEnv>();
  if (relay) {
    env->Global().Set("relay", control->AddComponent<TouchEventCom>());
    env->DoString("taps = 0\nrelay:AddClickListener(function(e) taps = taps + 1 end)");
  } else {
    env->Global().Set("button", control->AddComponent<nuvo::Button>());
    env->DoString("taps = 0\nbutton.onClick:AddListener(function() taps = taps + 1 end)");
  }
  // Screen positions from the top-left, inside the control.
  const nuvo::PointerAction down{nuvo::PointerAction::Kind::Down, 150, 1080 - 140, 0, -1};
  const nuvo::PointerAction up{nuvo::PointerAction::Kind::Up, 150, 1080 - 140, 0, -1};
  for (auto _ : state) {
    nuvo::EventSystem::Handle(down);
    nuvo::EventSystem::Handle(up);
  }
  if (env->DoString("return taps").front().AsInteger() < static_cast<long long>(state.iterations()))
    state.SkipWithError("the taps did not reach the script");
  nuvo::EventSystem::Reset();
  Clear();
  env.reset();
}
BENCHMARK(Tap)->ArgName("relay")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ComputeStatistics("min", Fastest);

// The console table, then each pair's ratio of the fastest repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
        fastest_[run.run_name.function_name + "/" + run.run_name.args] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    Ratio("1,000 labels, gradient / plain (goal <= 1.25)", "Labels/gradient:1", "Labels/gradient:0");
    Ratio("200 images, flowlight / own plain material (goal <= 1.5)", "Images/kind:2", "Images/kind:1");
    Ratio("200 images, flowlight / plain images", "Images/kind:2", "Images/kind:0");
    Ratio("a tap to Lua, touch relay / button (goal <= 1.5)", "Tap/relay:1", "Tap/relay:0");
  }

 private:
  void Ratio(const char* what, const std::string& measured, const std::string& peer) {
    const auto a = fastest_.find(measured);
    const auto b = fastest_.find(peer);
    if (a == fastest_.end() || b == fastest_.end() || b->second.first <= 0 || b->second.second <= 0) return;
    // The wall time is the frame as a player waits for it; the CPU time of every thread (the
    // rasteriser's too) is the work done, which other loads on the machine disturb less.
    std::printf("%s: %.2f (CPU time: %.2f)\n", what, a->second.first / b->second.first,
                a->second.second / b->second.second);
  }
  std::map<std::string, std::pair<double, double>> fastest_;  // wall, CPU
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of a pair alternate, so both sides meet the same machine.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

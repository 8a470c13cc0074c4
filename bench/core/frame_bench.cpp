// Cost of one frame with many behaviours updating and many routines waiting.

#include <benchmark/benchmark.h>

#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace {

class Counter : public nuvo::Behaviour {
 public:
  void Update() override { ++ticks; }
  long ticks = 0;
};

nuvo::Routine WaitForever() {
  for (;;) co_await nuvo::Seconds{1e9};
}

nuvo::Routine EveryFrame() {
  for (;;) co_await nuvo::NextFrame{};
}

void Populate(int behaviours, int routines, bool routinesResumeEachFrame) {
  nuvo::GameObject* root = nuvo::GameObject::Create("root");
  for (int i = 0; i < behaviours; ++i) {
    auto* c = nuvo::GameObject::Create("b" + std::to_string(i), root)->AddComponent<Counter>();
    if (i < routines) c->StartRoutine(routinesResumeEachFrame ? EveryFrame() : WaitForever());
  }
}

// 1,000 behaviours with Update, each with one routine waiting on a long time.
void BM_FrameWaitingRoutines(benchmark::State& state) {
  nuvo::Log::SetConsole(false);
  Populate(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), false);
  nuvo::FrameLoop::RunFrame();
  for (auto _ : state) nuvo::FrameLoop::RunFrame();
  nuvo::SceneManager::Get().Reset();
}
BENCHMARK(BM_FrameWaitingRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same, with every routine resumed each frame.
void BM_FrameResumedRoutines(benchmark::State& state) {
  nuvo::Log::SetConsole(false);
  Populate(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), true);
  nuvo::FrameLoop::RunFrame();
  for (auto _ : state) nuvo::FrameLoop::RunFrame();
  nuvo::SceneManager::Get().Reset();
}
BENCHMARK(BM_FrameResumedRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

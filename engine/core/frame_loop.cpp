#include "engine/core/frame_loop.h"

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/native_messages.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace nuvo {

void FrameLoop::RunFrame() {
  ComponentDispatcher& components = ComponentDispatcher::Get();
  Time::BeginFrame();                              // 1
  FrameHooks::Run(FramePhase::NativeMessages);     // 2
  NativeMessages::Deliver();
  FrameHooks::Run(FramePhase::Network);            // 3
  FrameHooks::Run(FramePhase::Input);              // 4
  components.RunStart();                           // 5
  components.RunUpdate();                          // 6
  RoutineScheduler::Get().StepFrame();             // 7
  FrameHooks::Run(FramePhase::Render);             // 8
  components.RunOnGUI();                           // 9
  FrameHooks::Run(FramePhase::Present);
  RoutineScheduler::Get().StepEndOfFrame();        // 10
  FrameHooks::Run(FramePhase::EndOfFrame);
  components.FlushDestroyed();                     // 11
  SceneManager::Get().ProcessPendingLoad();
}

int FrameLoop::Run(const FrameLoopOptions& options) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto frameBudget = options.fps > 0 ? std::chrono::duration<double>(1.0 / options.fps)
                                           : std::chrono::duration<double>(0);
  std::optional<std::int64_t> sceneSeenAt;
  int listener = 0;
  if (!options.untilScene.empty()) {
    if (SceneManager::Get().ActiveScene().Name() == options.untilScene) sceneSeenAt = Time::FrameCount();
    listener = SceneManager::Get().AddSceneLoadedListener([&](const std::string& name) {
      if (name == options.untilScene && !sceneSeenAt) sceneSeenAt = Time::FrameCount();
    });
  }
  int exitCode = 0;
  for (std::int64_t frame = 1;; ++frame) {
    const auto frameStart = Clock::now();
    RunFrame();
    if (Application::QuitRequested()) {
      exitCode = Application::ExitCode();
      break;
    }
    if (sceneSeenAt && Time::FrameCount() - *sceneSeenAt >= options.framesAfterScene) break;
    if (options.maxFrames > 0 && frame >= options.maxFrames) break;
    if (options.timeoutSeconds > 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= options.timeoutSeconds) {
      Log::Error("Timed out after " + std::to_string(options.timeoutSeconds) + " seconds");
      exitCode = 3;
      break;
    }
    if (frameBudget.count() > 0) {
      const auto spent = Clock::now() - frameStart;
      if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
    }
  }
  if (listener != 0) SceneManager::Get().RemoveSceneLoadedListener(listener);
  return exitCode;
}

}  // namespace nuvo

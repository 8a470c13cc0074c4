#include "engine/core/frame_loop.h"

#include <algorithm>
#include <charconv>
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
namespace {

// Seconds as a person writes them: "60", "0.2", "1.5" (the shortest text that reads back the same).
std::string SecondsText(double seconds) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(seconds);
}

using Clock = FrameLoop::Clock;

// How long the last frame's extra pumps took (waits and the work they set off).
Clock::duration lastCompletionsTime{};

// The extra pumps of a frame: each finished transfer's callback runs, then the routines waiting on
// it go on, and what they start may finish in a later round of the same frame.
void SeeCompletions(Clock::time_point until) {
  if (until == Clock::time_point{}) return;
  const auto roundsStart = Clock::now();
  struct Timer {
    Clock::time_point start;
    ~Timer() { lastCompletionsTime = Clock::now() - start; }
  } timer{roundsStart};
  for (;;) {
    const auto now = Clock::now();
    if (now >= until) return;
    const int finished = FrameHooks::PumpCompletions(std::chrono::duration_cast<std::chrono::microseconds>(until - now));
    if (finished < 0) return;  // nothing in flight
    if (finished > 0) RoutineScheduler::Get().StepCompletions();
  }
}

// The end of a capped frame's period: the network's transfers go on meanwhile (nothing finishes
// before the next frame), the rest is sleep.
void IdleUntil(Clock::time_point until) {
  // The network waits in whole milliseconds: the last one is slept, so the period is not overrun.
  for (auto now = Clock::now(); now + std::chrono::milliseconds(1) < until; now = Clock::now())
    if (!FrameHooks::DoIdleWork(std::chrono::duration_cast<std::chrono::microseconds>(until - now))) break;
  std::this_thread::sleep_until(until);
}

}  // namespace

void FrameLoop::RunFrame(Clock::time_point seeCompletionsUntil) {
  ComponentDispatcher& components = ComponentDispatcher::Get();
  Time::BeginFrame();                              // 1
  FrameHooks::Run(FramePhase::NativeMessages);     // 2
  NativeMessages::Deliver();
  FrameHooks::Run(FramePhase::Network);            // 3
  FrameHooks::Run(FramePhase::Input);              // 4
  components.RunStart();                           // 5
  components.RunUpdate();                          // 6
  RoutineScheduler::Get().StepFrame();             // 7
  SeeCompletions(seeCompletionsUntil);
  FrameHooks::Run(FramePhase::Tweens);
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
  // The rest of a capped frame beside its extra pumps, measured on the frame before: the pumps may
  // wait for completions up to twice that before the period ends.
  Clock::duration rest{};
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
    Clock::time_point completionsUntil{};
    if (frameBudget.count() > 0) {
      const auto reserve = std::max<Clock::duration>(2 * rest, std::chrono::milliseconds(1));
      completionsUntil = frameStart + std::chrono::duration_cast<Clock::duration>(frameBudget) - reserve;
    } else {
      // Uncapped, a frame waits for transfers in flight no longer than the rest of a frame takes,
      // so a slow frame (drawing) does not hold a fast network to one transfer a frame either.
      completionsUntil = Clock::now() + std::clamp<Clock::duration>(rest, std::chrono::microseconds(200),
                                                                   std::chrono::milliseconds(4));
    }
    RunFrame(completionsUntil);
    rest = Clock::now() - frameStart - lastCompletionsTime;
    if (Application::QuitRequested()) {
      exitCode = Application::ExitCode();
      break;
    }
    if (sceneSeenAt && Time::FrameCount() - *sceneSeenAt >= options.framesAfterScene) break;
    if (options.maxFrames > 0 && frame >= options.maxFrames) break;
    if (options.timeoutSeconds > 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= options.timeoutSeconds) {
      Log::Error("Timed out after " + SecondsText(options.timeoutSeconds) + " s");
      exitCode = 3;
      break;
    }
    if (frameBudget.count() > 0) IdleUntil(frameStart + std::chrono::duration_cast<Clock::duration>(frameBudget));
  }
  if (listener != 0) SceneManager::Get().RemoveSceneLoadedListener(listener);
  return exitCode;
}

}  // namespace nuvo

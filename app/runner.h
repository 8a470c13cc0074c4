#pragma once
// Sets the engine up from the runner's options, loads the first scene and runs the frame loop.

#include <memory>
#include <optional>
#include <string>

#include "app/runner_options.h"
#include "engine/core/host_context.h"
#include "framework/update_config.h"
#include "launcher/patch_screen.h"
#include "platform/platform_settings.h"

namespace holdfasts {

class Runner {
 public:
  // Path of the running executable's folder (for the default folders beside it).
  explicit Runner(std::string executableDir);
  ~Runner();
  // The exit status: 0 normal end, 1 when the first scene cannot be loaded, 3 on timeout,
  // or what the application asked for when it quit.
  int Run(const RunnerOptions& options);

  // Exit statuses beside 0 (the run ended normally), 1 (the first scene did not load), 2 (bad flags
  // or settings) and 3 (--timeout): the start-up ended at one of its dialogs (quit there, or nothing
  // else could follow it), or it failed without a dialog, or --package or --data is unusable.
  static constexpr int kExitStoppedAtDialog = 4;
  static constexpr int kExitStartupFailed = 5;

  // The launcher's patch screen of the run: what it last showed, and where and why the start-up
  // stopped when it did not reach the login scene (PatchScreen::Stopped).
  const PatchScreen& Screen() const { return *screen_; }

 private:
  // Fills the run's host context from the options; false (with the message on standard error) when
  // a folder or file they name is unusable.
  bool BuildContext(const RunnerOptions& options);
  bool Prepare(const RunnerOptions& options);
  // The one line on standard error saying where and why the start-up stopped.
  static std::string StopSummary(const PatchScreen::Stop& stop);
  std::string executableDir_;
  // Prepare failed on a folder (--package, --data) rather than on a flag or setting.
  bool unusableFolder_ = false;
  // The run's configuration, one value per layer, each handed to its layer at construction and
  // installed from Prepare until the runner goes (for the scripts' static members that read it).
  nuvo::HostContext context_;
  nuvo::UpdateConfig update_;
  PlatformSettings platform_;
  std::optional<nuvo::HostContext::Use> use_;
  std::optional<nuvo::UpdateConfig::Use> useUpdate_;
  std::optional<PlatformSettings::Use> usePlatform_;
  std::shared_ptr<PatchScreen> screen_ = std::make_shared<PatchScreen>();
  int logFileReceiver_ = 0;
  int sceneListener_ = 0;
};

// The scene the runner starts with when --scene is not given.
inline constexpr const char* kDefaultFirstScene = "SplashScene";

}  // namespace holdfasts

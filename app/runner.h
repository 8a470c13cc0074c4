#pragma once
// Sets the engine up from the runner's options, loads the first scene and runs the frame loop.

#include <memory>
#include <optional>
#include <string>

#include "app/runner_options.h"
#include "engine/core/host_context.h"
#include "launcher/patch_screen.h"

namespace holdfasts {

class Runner {
 public:
  // Path of the running executable's folder (for the default folders beside it).
  explicit Runner(std::string executableDir);
  ~Runner();
  // The exit status: 0 normal end, 1 when the first scene cannot be loaded, 3 on timeout,
  // or what the application asked for when it quit.
  int Run(const RunnerOptions& options);

  // The launcher's patch screen of the run: what it last showed, and where and why the start-up
  // stopped when it did not reach the login scene (PatchScreen::Stopped).
  const PatchScreen& Screen() const { return *screen_; }

 private:
  // Fills the run's host context from the options; false (with the message on standard error) when
  // a folder or file they name is unusable.
  bool BuildContext(const RunnerOptions& options);
  bool Prepare(const RunnerOptions& options);
  std::string executableDir_;
  // The run's configuration, installed from Prepare until the runner goes.
  nuvo::HostContext context_;
  std::optional<nuvo::HostContext::Use> use_;
  std::shared_ptr<PatchScreen> screen_ = std::make_shared<PatchScreen>();
  int logFileReceiver_ = 0;
  int sceneListener_ = 0;
};

// The scene the runner starts with when --scene is not given.
inline constexpr const char* kDefaultFirstScene = "SplashScene";

}  // namespace holdfasts

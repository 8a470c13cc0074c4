#include "engine/core/application.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace nuvo {
namespace {

// The run's state; the platform and the folders are the host context's.
struct AppState {
  bool quit = false;
  int exitCode = 0;
  bool paused = false;
};

AppState& State() {
  static AppState state;
  return state;
}

constexpr std::pair<RuntimePlatform, const char*> kNames[] = {
    {RuntimePlatform::Android, "Android"},         {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"}, {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},     {RuntimePlatform::OSXEditor, "OSXEditor"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"}, {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WebGLPlayer, "WebGLPlayer"}, {RuntimePlatform::Unknown, "Unknown"},
};

}  // namespace

// Application.platform and the folders are static members of the scripts' API with no object to
// be handed the configuration: they read and write the host context installed for the run.
RuntimePlatform Application::Platform() { return HostContext::Current().platform; }
void Application::SetPlatform(RuntimePlatform platform) { HostContext::Current().platform = platform; }

const char* Application::PlatformName(RuntimePlatform platform) {
  for (const auto& [value, name] : kNames)
    if (value == platform) return name;
  return "Unknown";
}

bool Application::ParsePlatform(const std::string& text, RuntimePlatform& out) {
  if (text == "iOS" || text == "iPhone") {
    out = RuntimePlatform::IPhonePlayer;
    return true;
  }
  for (const auto& [value, name] : kNames) {
    if (text == name) {
      out = value;
      return true;
    }
  }
  return false;
}

const std::string& Application::PackagedDataPath() { return HostContext::Current().paths.packaged; }
const std::string& Application::WritableDataPath() { return HostContext::Current().paths.writable; }
const std::string& Application::DataPath() { return HostContext::Current().paths.application; }
void Application::SetPackagedDataPath(std::string path) { HostContext::Current().paths.packaged = std::move(path); }
void Application::SetWritableDataPath(std::string path) { HostContext::Current().paths.writable = std::move(path); }
void Application::SetDataPath(std::string path) { HostContext::Current().paths.application = std::move(path); }

void Application::Quit(int exitCode) {
  if (!State().quit) State().exitCode = exitCode;
  State().quit = true;
}
bool Application::QuitRequested() { return State().quit; }
int Application::ExitCode() { return State().exitCode; }
void Application::ResetQuit() {
  State().quit = false;
  State().exitCode = 0;
}

void Application::OpenURL(const std::string& url) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool desktop = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!desktop) {
    Log::Info("OpenURL: " + url);
    return;
  }
  // The address is passed as one argument, never through a shell. The double fork leaves the
  // opener to init, so no zombie is left behind and the frame never waits for the browser.
  const pid_t pid = fork();
  if (pid == 0) {
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (pid < 0) {
    Log::Warning("OpenURL: could not start xdg-open for " + url);
    return;
  }
  waitpid(pid, nullptr, 0);
}

void Application::SetPaused(bool paused) {
  if (State().paused == paused) return;
  State().paused = paused;
  SceneManager::Get().BroadcastPause(paused);
}
bool Application::IsPaused() { return State().paused; }

}  // namespace nuvo

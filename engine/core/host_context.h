#pragma once
// The engine's configuration as one value: the folders, the platform, the network, the HTTP
// settings, the screen, the script limits, the desktop's location source and the pause frames. The
// runner (or a test) builds one, installs it for the run with HostContext::Use and hands it to what
// needs it at construction. The process-wide accessors that scripts and older code read
// (Application's platform and folders, Network's reachability, the HTTP trust file) are views onto
// the installed context: reading one reads the context, setting one sets it. What the layers above
// configure lives with them: the update's in framework/update_config.h, the platform services' in
// platform/.
//
// To add a setting: put a field with its default in the section it belongs to (or a new section),
// fill it in the runner from its flag or settings key, and document it in docs/settings.md.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ambient.h"
#include "engine/core/application.h"
#include "engine/core/location_source.h"
#include "engine/core/network_reachability.h"
#include "engine/core/pause_schedule.h"

namespace nuvo {

struct HostContext : Ambient<HostContext> {
  struct Paths {
    std::string resources;                    // built-in resources folder
    std::string packaged = "PackagedData";    // packaged data folder (Application::PackagedDataPath)
    std::string writable = "PersistentData";  // writable data folder (Application::WritableDataPath)
    std::string application = ".";           // the executable's folder (Application::DataPath)
  };
  struct Http {
    // PEM file of the certificate authorities to trust instead of the system's; empty: the system's.
    std::filesystem::path caFile;
  };
  struct Screen {
    // The screen size in pixels; 0 until a window or a screen size is given (then 1920 x 1080).
    int width = 0;
    int height = 0;
    bool window = false;  // draw into a desktop window instead of the headless off-screen screen
    bool vsync = true;    // a window's frames wait for the display
  };

  // The limits of guest scripts, per Lua state (engine/lua/lua_limits.h): the time one call from the
  // host into Lua may take, and the memory the state may hold.
  struct Scripts {
    double timeLimitSeconds = 5;  // script_time_limit_seconds; 0: no watchdog
    int memoryLimitMb = 512;      // script_memory_limit_mb; 0: no limit
  };

  Paths paths;
  RuntimePlatform platform = RuntimePlatform::Android;
  NetworkReachability network = NetworkReachability::ReachableViaLocalAreaNetwork;
  Http http;
  Screen screen;
  Scripts scripts;
  // The desktop's location source (LocationService::Source).
  LocationSource location;
  // Frames at which a headless run pauses and resumes the application.
  std::vector<PauseSchedule::Span> pauseFrames;
};

}  // namespace nuvo

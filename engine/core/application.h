#pragma once
// The running application: platform identifier, data folders, quitting, the system browser, pause.

#include <string>

namespace nuvo {

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
  WindowsPlayer,
  WindowsEditor,
  OSXPlayer,
  OSXEditor,
  LinuxPlayer,
  LinuxEditor,
  WebGLPlayer,
  Unknown,
};

// The platform and the folders are views onto the installed host context (host_context.h).
class Application {
 public:
  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);
  // "Android", "IPhonePlayer", ...; ParsePlatform accepts these names (and "iOS" for IPhonePlayer).
  static const char* PlatformName(RuntimePlatform platform);
  static bool ParsePlatform(const std::string& text, RuntimePlatform& out);

  // The packaged data folder (read-only, shipped with the application).
  static const std::string& PackagedDataPath();
  // The writable data folder (kept across runs).
  static const std::string& WritableDataPath();
  // The application's own data folder (beside the executable).
  static const std::string& DataPath();
  static void SetPackagedDataPath(std::string path);
  static void SetWritableDataPath(std::string path);
  static void SetDataPath(std::string path);

  // Asks the frame loop to stop after the current frame.
  static void Quit(int exitCode = 0);
  static bool QuitRequested();
  static int ExitCode();
  static void ResetQuit();

  // Opens an address in the system browser when a desktop session exists, otherwise logs it.
  static void OpenURL(const std::string& url);

  // Pause and resume reach every component's pause hook at once.
  static void SetPaused(bool paused);
  static bool IsPaused();
};

}  // namespace nuvo

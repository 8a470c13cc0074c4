#pragma once
// The `holdfasts` runner's command line and settings file, merged: flags override the file.

#include <cstdint>
#include <string>

namespace holdfasts {

struct RunnerOptions {
  std::string settingsFile;
  std::string resources;   // built-in resources folder
  std::string package;     // packaged data folder
  std::string data;        // writable data folder
  std::string platform = "Android";
  std::string network = "wifi";  // wifi | carrier | none
  std::string scene;       // first scene; empty: the default first scene
  std::string untilScene;
  std::int64_t frames = 0;
  double timeout = 0;
  int fps = 0;            // --fps N; 0: uncapped
  bool fpsGiven = false;   // --fps (or the "fps" setting) was given
  std::string logFile;
  bool quiet = false;      // no log lines on the console
  bool resetRefused = false;  // forget the version recorded as failing to start (.patch/bad-version)
  std::string server;      // update server base address (empty: the built-in default)
  bool patch = true;       // hot update on (as shipped) or off
  std::string caFile;      // certificate authorities to trust instead of the system's (tests)
  std::string answer;      // how dialogs are answered without a terminal: cancel | ok | ok:N (empty: cancel)
  std::string pauseFrames; // frames at which a headless run pauses and resumes: "30-40,100-120"
  int screenWidth = 0;     // --screen WxH; 0: the default 1920 x 1080
  int screenHeight = 0;
  bool window = false;     // draw into a desktop window (default: headless, off-screen)
  bool render = true;      // draw the frames at all (off: no renderer, no screenshots)
  std::string screenshot;  // write the last frame as a PNG file at exit
  std::string input;       // a pointer script of timed pointer actions (headless input)
};

// A pointer script counts frames, so a run with --input and no --fps runs at this rate: its clicks
// are then spread over time as a player's would be, not spent in the first uncapped second.
inline constexpr int kPointerScriptFps = 60;

// The frame rate the run uses: --fps when given; otherwise 60 with --input and uncapped without.
int FrameRate(const RunnerOptions& options);

enum class ParseResult { Run, Help, Version, Error };

// Reads the settings file named by --settings (if any) first, then applies every flag.
// `error` says what is wrong and what to do on ParseResult::Error.
ParseResult ParseRunnerOptions(int argc, const char* const* argv, RunnerOptions& options, std::string& error);

std::string RunnerHelpText();

}  // namespace holdfasts

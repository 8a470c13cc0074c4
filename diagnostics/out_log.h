#pragma once
// Captures every message of the engine's log: writes the message texts to "outLog.txt" in the
// writable data folder (when `needwrite` is on) and shows error and exception messages, with their
// stack traces, as red lines over the screen. It is placed in the scene data, which also decides
// whether it writes the file. Main thread only.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"

class OutLog : public nuvo::Behaviour {
 public:
  // The screen shows the newest 21 lines.
  static constexpr std::size_t kScreenLines = 21;
  static constexpr int kFontSize = 20;
  // The information line logged at start: with file writing on, the file's first entry.
  static constexpr std::string_view kMarker = "OutLogStart";
  // Appended to the writable data folder's path.
  static constexpr std::string_view kFileName = "/outLog.txt";

  // Adds one screen line: the texts joined with ", " (none gives an empty line); the oldest line
  // goes once there are more than kScreenLines.
  static void Log(std::initializer_list<std::string_view> texts);
  static void Log(std::span<const std::string> texts);

  // The screen lines, oldest first, and the number of captured messages waiting for the file;
  // both are shared by every OutLog and outlive them.
  static std::vector<std::string> ScreenLines();
  static std::size_t QueuedForFile();
  // Empties both (tests, and a host that starts over).
  static void ClearShared();

  ~OutLog() override;

  // File writing on or off; set by the scene data before the component starts.
  bool needwrite = false;
  // The log file's path; empty unless file writing is on.
  const std::string& OutPath() const { return outpath; }

  // Keeps the object across scene loads, removes the file of an earlier run (writing on),
  // registers the log receiver and logs the marker line.
  void Start() override;
  // Writes the queued messages, opening and closing the file for each, so that every entry is on
  // disk once this frame tick has run. A failure keeps the unwritten ones for the next tick.
  void Update() override;
  // Draws the screen lines in red, one below the other from the top-left corner.
  void OnGUI() override;
  // Writes what is still queued (the last frame's messages), then stops receiving.
  void OnDestroy() override;

 private:
  void HandleLog(const std::string& logString, const std::string& stackTrace, nuvo::LogType type);
  // Messages are queued for the file only while it is written: with writing off nothing would
  // ever empty the queue.
  bool WritesFile() const { return needwrite && !outpath.empty(); }
  void WriteQueued();
  void StopReceiving();

  std::string outpath;
  int receiver_ = 0;
  // True from a failed write until the next write that succeeds: the failure is logged once.
  bool writeFailing_ = false;
};

#include "diagnostics/out_log.h"

#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "diagnostics/log_file.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/gui.h"
#include "engine/ui/gui_column.h"
#include "engine/ui/gui_style.h"

namespace {

// The screen lines and the file queue, shared by every OutLog. The engine's log accepts lines from
// any thread, so both are guarded; a message is written outside the lock.
struct Shared {
  std::mutex mutex;
  std::deque<std::string> lines;     // oldest first, at most OutLog::kScreenLines
  std::deque<std::string> writeTxt;  // captured messages waiting for the file, oldest first
};

Shared& State() {
  static Shared shared;
  return shared;
}

}  // namespace

void OutLog::Log(std::initializer_list<std::string_view> texts) {
  std::string line;
  bool first = true;
  for (std::string_view text : texts) {
    if (!first) line += ", ";
    line += text;
    first = false;
  }
  Shared& s = State();
  std::lock_guard lock(s.mutex);
  if (s.lines.size() >= kScreenLines) s.lines.pop_front();
  s.lines.push_back(std::move(line));
}

void OutLog::Log(std::span<const std::string> texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line += ", ";
    line += texts[i];
  }
  Log({std::string_view(line)});
}

std::vector<std::string> OutLog::ScreenLines() {
  Shared& s = State();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

std::size_t OutLog::QueuedForFile() {
  Shared& s = State();
  std::lock_guard lock(s.mutex);
  return s.writeTxt.size();
}

void OutLog::ClearShared() {
  Shared& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
  s.writeTxt.clear();
}

OutLog::~OutLog() { StopReceiving(); }

void OutLog::Start() {
  nuvo::DontDestroyOnLoad(GetGameObject());
  if (needwrite) {
    const std::string& folder = nuvo::Application::WritableDataPath();
    if (folder.empty()) {
      nuvo::Log::Error("OutLog: no writable data folder is set, so the log file is not written");
    } else {
      outpath = folder + std::string(kFileName);
      std::error_code ec;
      std::filesystem::remove(outpath, ec);
      if (ec) {
        // The file of an earlier run must go first; without that the log is not captured at all.
        nuvo::Log::Error("OutLog: cannot delete the log file of an earlier run " + outpath + ": " + ec.message() +
                         "; the log is not captured in this run");
        outpath.clear();
        return;
      }
    }
  }
  receiver_ = nuvo::Log::AddReceiver(
      [this](const std::string& text, const std::string& trace, nuvo::LogType type) { HandleLog(text, trace, type); });
  nuvo::Log::Info(kMarker);
}

void OutLog::HandleLog(const std::string& logString, const std::string& stackTrace, nuvo::LogType type) {
  if (WritesFile()) {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    s.writeTxt.push_back(logString);
  }
  if (type == nuvo::LogType::Error || type == nuvo::LogType::Exception) {
    Log({std::string_view(logString)});
    Log({std::string_view(stackTrace)});
  }
}

void OutLog::Update() { WriteQueued(); }

void OutLog::WriteQueued() {
  if (!WritesFile()) return;
  Shared& s = State();
  // The messages queued now; those logged while they are written wait for the next tick. Only this
  // loop removes entries and it removes them from the front, so the front is always the text being
  // written (the first occurrence of it), and appending does not move it.
  std::size_t count = 0;
  {
    std::lock_guard lock(s.mutex);
    count = s.writeTxt.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* text = nullptr;
    {
      std::lock_guard lock(s.mutex);
      if (s.writeTxt.empty()) return;  // emptied meanwhile (ClearShared)
      text = &s.writeTxt.front();
    }
    std::string error;
    if (!LogFile::AppendLine(outpath, *text, error)) {
      if (!writeFailing_) {
        writeFailing_ = true;
        nuvo::Log::Error("OutLog: cannot write the log file " + outpath + " (" + error +
                         "); the messages stay queued and are written once it can be written");
      }
      return;
    }
    writeFailing_ = false;
    std::lock_guard lock(s.mutex);
    s.writeTxt.pop_front();
  }
}

void OutLog::OnGUI() {
  static constexpr nuvo::Color kRed{1, 0, 0, 1};
  nuvo::GUI::SetColor(kRed);
  nuvo::GUIStyle style;
  style.textColor = kRed;
  style.fontSize = kFontSize;
  // A copy: a label drawn may log (and so add a line) while the lines are walked.
  for (const std::string& line : ScreenLines()) nuvo::GUIColumn::Label(line, style);
}

void OutLog::OnDestroy() {
  // No frame tick follows: what the last frame logged is written now rather than lost.
  WriteQueued();
  StopReceiving();
}

void OutLog::StopReceiving() {
  if (receiver_ != 0) nuvo::Log::RemoveReceiver(receiver_);
  receiver_ = 0;
}

/*
 * Sends every kind of log line through Write, which prints it to standard error when the console
 * is on and then calls the receivers. One mutex guards the receiver list, the id counter and the
 * console switch, and it stays held while receivers run. Write logs texts at full length;
 * shortening them with Body is up to the caller.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace nuvo {
namespace {

struct LogState {
  // Recursive because receivers run with the lock held: one that logs, or adds or removes
  // receivers, locks it again on the same thread.
  std::recursive_mutex mutex;
  std::vector<std::pair<int, Log::Receiver>> receivers;
  int nextId = 1;
  bool console = true;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogType::Log, text); }
void Log::Warning(std::string_view text) { Write(LogType::Warning, text); }
void Log::Error(std::string_view text) { Write(LogType::Error, text); }
void Log::Exception(std::string_view text, std::string_view stackTrace) {
  Write(LogType::Exception, text, stackTrace);
}

void Log::Write(LogType type, std::string_view text, std::string_view stackTrace) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // A string_view need not end in a null byte, which the %s below needs; receivers also take
  // std::string.
  const std::string line(text);
  const std::string trace(stackTrace);
  if (state.console) {
    std::fprintf(stderr, "[%s] %s\n", TypeName(type), line.c_str());
    if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
  }
  // Copy first: a receiver may add or remove receivers while it runs.
  const auto receivers = state.receivers;
  for (const auto& [id, receiver] : receivers) receiver(line, trace, type);
}

int Log::AddReceiver(Receiver receiver) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  const int id = state.nextId++;
  state.receivers.emplace_back(id, std::move(receiver));
  return id;
}

void Log::RemoveReceiver(int id) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.receivers, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsole(bool enabled) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.console = enabled;
}

std::string Log::Body(std::string_view body) {
  if (body.size() <= kBodyLimit) return std::string(body);
  // body[cut] is the first byte dropped. With a two-byte character at 1023 and 1024, cut steps
  // back to 1023 and the whole character goes.
  std::size_t cut = kBodyLimit;
  while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;  // a continuation byte
  std::string text(body.substr(0, cut));
  text += "... (cut at 1 KiB of " + std::to_string(body.size()) + " bytes)";
  return text;
}

const char* Log::TypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Exception: return "exception";
  }
  return "info";
}

}  // namespace nuvo

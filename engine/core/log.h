#pragma once
// The engine's log: information, warning, error and exception lines, seen by every receiver.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nuvo {

enum class LogType { Log, Warning, Error, Exception };

class Log {
 public:
  // text, stack-trace text (may be empty), kind.
  using Receiver = std::function<void(const std::string& text, const std::string& stackTrace, LogType type)>;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Exception(std::string_view text, std::string_view stackTrace);
  static void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

  // Receivers are called in the order they were added, on the thread that logged.
  static int AddReceiver(Receiver receiver);
  static void RemoveReceiver(int id);

  // The console sink writes every line to standard error; on by default.
  static void SetConsole(bool enabled);

  // A body (an answer, a file's text) as it may be logged: bodies longer than kBodyLimit bytes are
  // cut there (never inside a UTF-8 character) with a note of their full length, so a large or
  // hostile answer cannot flood the log.
  static constexpr std::size_t kBodyLimit = 1024;
  static std::string Body(std::string_view body);

  // "info", "warning", "error", "exception".
  static const char* TypeName(LogType type);
};

}  // namespace nuvo

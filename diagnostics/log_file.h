#pragma once
// One entry appended to a UTF-8 text log file, which is opened and closed for that entry alone,
// so that each entry is on disk (in the system's file cache) as soon as the call returns.

#include <string>
#include <string_view>

class LogFile {
 public:
  // The UTF-8 byte-order mark a new log file begins with.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  // Opens `path` for appending (creating it when missing; a new or empty file first gets the
  // byte-order mark), writes `text` and a line feed, and closes it. False with the reason in
  // `error` when the file cannot be opened, written or closed. An entry is written whole or not
  // at all: after a failed write the file is cut back to its size before the entry.
  static bool AppendLine(const std::string& path, std::string_view text, std::string& error);
};

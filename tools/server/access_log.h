#pragma once
// The access log: one line per request, kept in memory and written in one go at least once a second
// (Flush, called by the server's housekeeping), when a lot has gathered, and at the end, so a busy
// server makes one write a second instead of one per request.

#include <cstdio>
#include <mutex>
#include <string>

namespace holdfasts::server {

class AccessLog {
 public:
  explicit AccessLog(std::FILE* out) : out_(out) {}
  ~AccessLog() { Flush(); }
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // `line` ends with "\n".
  void Write(const std::string& line);
  void Flush();

 private:
  static constexpr size_t kFlushAt = 64 * 1024;

  std::FILE* out_;
  std::mutex mutex_;
  std::string pending_;
  std::mutex writeMutex_;  // keeps the order of lines between two flushing threads
};

}  // namespace holdfasts::server

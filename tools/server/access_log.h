#pragma once
// The access log: one line per request, kept in memory and written in one go at least once a second
// (Flush, called by the server's housekeeping), when a lot has gathered, and at the end, so a busy
// server makes one write a second instead of one per request. Each worker thread gathers its lines
// apart from the others (a shared buffer made the workers queue for its lock on every request); a
// flush merges them by their time stamps.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace holdfasts::server {

class AccessLog {
 public:
  explicit AccessLog(std::FILE* out);
  ~AccessLog() { Flush(); }
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // One line: the UTC time of now, a blank, then `entry` (which ends with "\n").
  void Write(std::string_view entry);
  void Flush();

  // The entry of one request from `client` (its address and port): the request line as sent, the
  // status and the body bytes. Control, quote, backslash and non-ASCII bytes are written as \xNN, so a
  // request cannot forge a line.
  static std::string Entry(std::string_view client, std::string_view method, std::string_view target,
                           std::string_view version, int status, std::uint64_t bytes);

 private:
  static constexpr size_t kFlushAt = 64 * 1024;

  // One thread's lines since the last flush.
  struct Pending {
    std::thread::id thread;
    std::mutex mutex;  // taken by its thread and by a flush only
    std::string lines;
  };
  Pending& Local();

  std::FILE* out_;
  const std::uint64_t id_;  // tells this log from one made later at the same address
  std::mutex threadsMutex_;
  std::vector<std::unique_ptr<Pending>> threads_;
  std::mutex writeMutex_;  // keeps the order of lines between two flushing threads
};

}  // namespace holdfasts::server

#include "app/run_deadline.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace holdfasts {
namespace {

// The runner's exit status for --timeout.
constexpr int kExitTimedOut = 3;

// One whole line to a file descriptor, as one write where it fits.
void WriteLine(int fd, const std::string& line) {
  std::size_t at = 0;
  while (at < line.size()) {
    const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace

RunDeadline::RunDeadline(double seconds, std::string logFile) : shared_(std::make_shared<Shared>()) {
  shared_->logFile = std::move(logFile);
  if (seconds > 0) thread_ = std::thread([shared = shared_, seconds] { Wait(shared, seconds); });
}

RunDeadline::~RunDeadline() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->done = true;
  }
  shared_->cancelled.notify_all();
  if (thread_.joinable()) thread_.detach();
}

void RunDeadline::Wait(const std::shared_ptr<Shared>& shared, double seconds) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  const auto limit = std::chrono::duration<double>(seconds + kGraceSeconds);
  if (shared->cancelled.wait_for(lock, limit, [&shared] { return shared->done; })) return;
  // The main thread is stuck: nothing of it (the log's receivers, the streams) may be used from here.
  std::ostringstream text;
  text << "Timed out after " << seconds << " s: the main thread did not come back from a script or a host call";
  WriteLine(STDERR_FILENO, "holdfasts: " + text.str() + "\n");
  if (!shared->logFile.empty()) {
    const int fd = ::open(shared->logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      WriteLine(fd, "[error] " + text.str() + "\n");
      ::close(fd);
    }
  }
  std::_Exit(kExitTimedOut);
}

}  // namespace holdfasts

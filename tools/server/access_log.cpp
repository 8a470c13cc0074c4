#include "tools/server/access_log.h"

namespace holdfasts::server {

void AccessLog::Write(const std::string& line) {
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    pending_ += line;
    full = pending_.size() >= kFlushAt;
  }
  if (full) Flush();
}

void AccessLog::Flush() {
  std::lock_guard write(writeMutex_);
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text.swap(pending_);
  }
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace holdfasts::server

/*
 * Keeps a deadline for each open connection and shuts down the sockets that pass theirs. Opened
 * starts it, HeaderComplete suspends it, AnswerDone or Idle sets it anew, and Closed frees the
 * record, so its pointer must not be used afterwards.
 */
#include "tools/server/header_deadlines.h"

#include <sys/socket.h>

namespace holdfasts::server {

HeaderDeadlines::Connection* HeaderDeadlines::Opened(int fd) {
  auto* connection = new Connection;
  connection->fd = fd;
  connection->deadline = At(Clock::now() + header_);
  {
    std::lock_guard lock(mutex_);
    connections_.insert(connection);
  }
  open_.fetch_add(1, std::memory_order_relaxed);
  return connection;
}

// Zero means no deadline, and CloseOverdue passes over it.
void HeaderDeadlines::HeaderComplete(Connection& connection) { connection.deadline = 0; }

void HeaderDeadlines::AnswerDone(Connection& connection) { connection.deadline = At(Clock::now() + idle_ + header_); }

void HeaderDeadlines::Idle(Connection& connection) { connection.deadline = At(Clock::now() + idle_); }

void HeaderDeadlines::Closed(Connection* connection) {
  {
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
  }
  open_.fetch_sub(1, std::memory_order_relaxed);
  delete connection;
}

int HeaderDeadlines::CloseOverdue(Clock::time_point now) {
  // The largest time point makes every deadline still set overdue.
  const std::int64_t at = now == Clock::time_point::max() ? INT64_MAX : At(now);
  int closed = 0;
  std::lock_guard lock(mutex_);
  for (Connection* connection : connections_) {
    const std::int64_t deadline = connection->deadline.load();
    if (deadline == 0 || deadline > at) continue;
    // Cleared so that the next sweep does not count it again; the descriptor stays open for its
    // owner to close.
    connection->deadline = 0;
    ::shutdown(connection->fd, SHUT_RDWR);
    ++closed;
  }
  return closed;
}

}  // namespace holdfasts::server

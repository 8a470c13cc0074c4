#pragma once
// Connections whose request header does not arrive in time are closed. The idle time-out alone lets a
// client keep a connection for ever by sending a byte every few seconds; here each request has a
// deadline for its whole header instead. Also counts the open connections.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace holdfasts::server {

class HeaderDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  // `header`: the time a request's header may take; `idle`: how long a kept-alive connection may wait
  // for its next request before that request's header time starts.
  HeaderDeadlines(std::chrono::milliseconds header, std::chrono::milliseconds idle) : header_(header), idle_(idle) {}

  struct Connection {
    int fd = -1;
    std::atomic<std::int64_t> deadline{0};  // steady-clock nanoseconds; 0: none
  };

  // A new connection on socket `fd`: its first request's header must be complete within the header time.
  Connection* Opened(int fd);
  // The header of the current request is complete.
  void HeaderComplete(Connection& connection);
  // The answer went out; the connection may now wait for another request.
  void AnswerDone(Connection& connection);
  // The connection waits for its next request and nothing else watches how long: it is closed after
  // the idle time (for connections that the HTTP daemon's own idle time-out does not cover).
  void Idle(Connection& connection);
  // The connection is closed (its socket still open): it is forgotten and deleted.
  void Closed(Connection* connection);

  std::size_t OpenConnections() const { return open_.load(std::memory_order_relaxed); }

  // Shuts down the sockets of connections past their deadline, so their event loop closes them; returns
  // how many. Safe from any thread: a connection stays known, with its socket open, until Closed.
  int CloseOverdue(Clock::time_point now);
  // Shuts down every connection that is not in the middle of a request (for a stop).
  int CloseWaiting() { return CloseOverdue(Clock::time_point::max()); }

 private:
  static std::int64_t At(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  }

  const std::chrono::milliseconds header_;
  const std::chrono::milliseconds idle_;
  std::atomic<std::size_t> open_{0};
  std::mutex mutex_;
  std::unordered_set<Connection*> connections_;
};

}  // namespace holdfasts::server

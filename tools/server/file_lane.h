#pragma once
// Answers the requests of plain-HTTP connections for files the file cache already holds, on event
// loops of its own: the answer's headers go out with MSG_MORE and the file straight from its
// descriptor by sendfile, in one segment, as a static file server does. The HTTP daemon cannot do
// that (it sends headers before a file on their own, or copies the file into each answer).
//
// A connection starts here. Its requests are looked at without reading them (MSG_PEEK); the first one
// the lane does not answer itself — the endpoint, a range, a file not cached yet, a head not complete
// in what has arrived (a slow client), anything unusual — is left unread and the connection is handed
// to the daemon, which serves it from there on with every protection it has. The lane holds no
// request of its own across reads, so a slow client never stays here.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tools/server/access_log.h"
#include "tools/server/connection_acceptor.h"
#include "tools/server/file_cache.h"
#include "tools/server/header_deadlines.h"

namespace holdfasts::server {

class FileLane {
 public:
  // Takes a connection over for the daemon (the same shape as the acceptor's hand-off); the callee
  // owns the descriptor from then on.
  using Handover = ConnectionAcceptor::Handoff;
  // The cache's entry for a content-addressed request path, opening and adding the file when it is
  // not held yet; none when there is no such file or the cache keeps no more (the daemon answers).
  using Lookup = std::function<std::optional<FileCache::Entry>(const std::string& path)>;

  // `threads` event loops. A connection is handed over at once while more than `maxConnections`
  // are open (the daemon gives the busy answer); one whose answer makes no progress for `idle` is
  // closed (the header deadlines close those that wait for a request). Throws std::system_error when
  // an event loop cannot be made.
  FileLane(int threads, Lookup lookup, AccessLog& log, HeaderDeadlines& deadlines, std::size_t maxConnections,
           std::chrono::seconds idle, Handover handover);
  ~FileLane() { Stop(); }
  FileLane(const FileLane&) = delete;
  FileLane& operator=(const FileLane&) = delete;

  // A new connection (non-blocking) from the acceptor: the lane owns it now. Safe from any thread.
  void Take(int fd, const sockaddr* address, socklen_t length);
  // Connections the lane holds.
  std::size_t Connections() const { return open_.load(std::memory_order_relaxed); }
  // Closes every connection the lane still holds and ends its loops; no call of the handover follows.
  void Stop();

 private:
  struct Connection;
  struct Loop {
    int epoll = -1;
    int wake = -1;  // an eventfd: Stop wakes the loop through it
    std::thread thread;
    std::mutex mutex;  // guards `connections`: Take adds from the acceptor's thread
    std::unordered_set<Connection*> connections;
  };

  void Run(Loop& loop);
  // Answers the request the connection has sent, or hands the connection over; an answer that cannot
  // go out at once goes on when the socket takes more.
  void Serve(Loop& loop, Connection& connection);
  // Sends what is left of the current answer; false when the connection failed.
  static bool Send(Connection& connection);
  // The answer is out: its log line, and the wait for the next request.
  void Finish(Connection& connection);
  // Closes the connections whose answer has not moved for the idle time.
  void CloseStalled(Loop& loop);
  void Close(Loop& loop, Connection* connection);
  void HandOver(Loop& loop, Connection* connection);

  Lookup lookup_;
  AccessLog& log_;
  HeaderDeadlines& deadlines_;
  const std::size_t maxConnections_;
  const std::chrono::seconds idle_;
  Handover handover_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> open_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace holdfasts::server

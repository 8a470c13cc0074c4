#pragma once
// The idle kept-alive connections of the client of our own, by "host:port": a transfer that finished
// an answer cleanly leaves its socket here, and the next request to the same place takes it instead
// of connecting again. At most kMaxIdle are kept (the oldest is closed first), none longer than
// libcurl keeps one (118 s), and one the server closed meanwhile is never handed out.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace nuvo {

class PlainHttpConnections {
 public:
  static constexpr std::size_t kMaxIdle = 16;

  PlainHttpConnections() = default;
  ~PlainHttpConnections();
  PlainHttpConnections(const PlainHttpConnections&) = delete;
  PlainHttpConnections& operator=(const PlainHttpConnections&) = delete;

  // A live idle connection to `endpoint`, or -1. The caller owns it from then on.
  int Take(const std::string& endpoint);
  // Keeps `fd` for a later request to `endpoint`.
  void Give(const std::string& endpoint, int fd);
  std::size_t IdleCount() const { return idle_.size(); }

 private:
  struct Idle {
    std::string endpoint;
    int fd;
    std::chrono::steady_clock::time_point since;
  };
  std::deque<Idle> idle_;
};

}  // namespace nuvo

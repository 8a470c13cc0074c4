#include "engine/net/plain_http_connections.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nuvo {
namespace {

constexpr std::chrono::seconds kMaxIdleAge{118};

// An idle connection has nothing to read: readable means the server closed it (or sent what nobody
// asked for), either way it cannot carry a request.
bool StillOpen(int fd) {
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

PlainHttpConnections::~PlainHttpConnections() {
  for (const Idle& idle : idle_) ::close(idle.fd);
}

int PlainHttpConnections::Take(const std::string& endpoint) {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = idle_.begin(); it != idle_.end();) {
    if (now - it->since > kMaxIdleAge) {
      ::close(it->fd);
      it = idle_.erase(it);
      continue;
    }
    if (it->endpoint != endpoint) {
      ++it;
      continue;
    }
    const int fd = it->fd;
    it = idle_.erase(it);
    if (StillOpen(fd)) return fd;
    ::close(fd);
  }
  return -1;
}

void PlainHttpConnections::Give(const std::string& endpoint, int fd) {
  if (idle_.size() >= kMaxIdle) {
    ::close(idle_.front().fd);
    idle_.pop_front();
  }
  idle_.push_back({endpoint, fd, std::chrono::steady_clock::now()});
}

}  // namespace nuvo

#include "tools/server/connection_acceptor.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace holdfasts::server {

ConnectionAcceptor::ConnectionAcceptor(int listenFd, Handoff handoff)
    : listenFd_(listenFd), handoff_(std::move(handoff)), thread_([this] { Loop(); }) {}

void ConnectionAcceptor::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  // Wakes the blocked accept (it fails with EINVAL from here on).
  ::shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
}

void ConnectionAcceptor::Loop() {
  while (!stopping_) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      handoff_(fd, reinterpret_cast<const sockaddr*>(&address), length);
      continue;
    }
    if (stopping_) break;
    switch (errno) {
      case EINTR:
      case ECONNABORTED:
      case EAGAIN:
      case EPROTO:
        break;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // Out of descriptors or memory: the connection waits in the backlog until some are free.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      default:
        if (errno == EINVAL) return;  // the socket was shut down
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

}  // namespace holdfasts::server

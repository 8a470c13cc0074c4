#pragma once
// Accepts the connections of a listening socket on a thread of its own and hands each one on, so the
// server decides which worker gets it. (Workers that each took connections from the shared socket
// as they woke let one worker win a burst of them: 32 connections opened at once could all land on
// one of four workers, which then served alone while the others idled.)

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <thread>

namespace holdfasts::server {

class ConnectionAcceptor {
 public:
  // Called on the acceptor's thread with each accepted connection (non-blocking, close-on-exec); the
  // callee owns the descriptor.
  using Handoff = std::function<void(int fd, const sockaddr* address, socklen_t length)>;

  // Starts accepting on `listenFd` (which stays the caller's to close, after Stop).
  ConnectionAcceptor(int listenFd, Handoff handoff);
  ~ConnectionAcceptor() { Stop(); }
  ConnectionAcceptor(const ConnectionAcceptor&) = delete;
  ConnectionAcceptor& operator=(const ConnectionAcceptor&) = delete;

  // No connection is accepted after this returns; connections still waiting in the socket's backlog
  // are refused when the caller closes it.
  void Stop();

 private:
  void Loop();

  int listenFd_;
  Handoff handoff_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace holdfasts::server

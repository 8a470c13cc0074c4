/*
 * Plain IPv4 sockets on 127.0.0.1. ConnectLoopback is the common step: WaitForPort repeats it
 * until a connection is accepted, and RawHttpExchange sends and reads over the descriptor it
 * returns, which the caller must close. RawHttpGet only builds the request text. A failed
 * connection shows as status 0 with an empty head and body, not as an exception.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace holdfasts::test {
namespace {

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in addr = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr = LoopbackAddress(0);
  socklen_t len = sizeof addr;
  // Port 0 lets the kernel choose; getsockname then writes the chosen port into addr.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind 127.0.0.1:0");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

bool WaitForPort(int port, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

RawHttpResponse RawHttpExchange(int port, std::string_view request, std::chrono::milliseconds timeout) {
  RawHttpResponse response;
  const int fd = ConnectLoopback(port);
  if (fd < 0) return response;
  size_t sent = 0;
  while (sent < request.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE, which would by default end the test program.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[16384];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at the deadline again while the server is
    // silent.
    if (poll(&pfd, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    raw.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  const size_t headEnd = raw.find("\r\n\r\n");
  // Without a blank line headEnd is npos, so everything received becomes the head and the body
  // stays empty.
  response.head = raw.substr(0, headEnd);
  if (headEnd != std::string::npos) response.body = raw.substr(headEnd + 4);
  // In "HTTP/1.1 200 OK" the code starts at offset 9, and atoi stops at the blank after it.
  if (raw.starts_with("HTTP/") && raw.size() > 12) response.status = std::atoi(raw.c_str() + 9);
  return response;
}

RawHttpResponse RawHttpGet(int port, std::string_view target) {
  std::string request = "GET ";
  request += target;
  request += " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  return RawHttpExchange(port, request);
}

}  // namespace holdfasts::test

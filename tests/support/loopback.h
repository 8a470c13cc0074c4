#pragma once
// Loopback helpers: a free port on 127.0.0.1, waiting for a port to accept, and a raw HTTP/1.1 exchange
// that sends the request bytes exactly as given (no client-side path clean-up).

#include <chrono>
#include <string>
#include <string_view>

namespace holdfasts::test {

// A port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
int FreeLoopbackPort();

// True once 127.0.0.1:port accepts a TCP connection, false after `timeout`.
bool WaitForPort(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

struct RawHttpResponse {
  int status = 0;          // 0 when no status line came back
  std::string head;        // status line and headers
  std::string body;
};

// Sends `request` (the full request text, e.g. "GET /../x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")
// to 127.0.0.1:port and reads until the server closes the connection.
RawHttpResponse RawHttpExchange(int port, std::string_view request,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A GET of `target` as written, with "Connection: close".
RawHttpResponse RawHttpGet(int port, std::string_view target);

}  // namespace holdfasts::test

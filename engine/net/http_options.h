#pragma once
// Per-request settings of the HTTP facility: extra headers and time limits.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {

// Time limits of one transfer. The facility's defaults (Http::DefaultTimeouts) apply unless a request
// brings its own.
struct HttpTimeouts {
  // Connecting (TCP and TLS handshake) must finish within this.
  std::chrono::milliseconds connect{15000};
  // A transfer slower than `lowSpeedBytesPerSecond` for `lowSpeedTime` is aborted: this is what ends a
  // request to a server that accepted the connection but stopped answering.
  long lowSpeedBytesPerSecond = 1;
  std::chrono::seconds lowSpeedTime{30};
  // The whole transfer; 0 means no limit (large downloads take as long as they take).
  std::chrono::milliseconds total{0};
};

struct HttpOptions {
  // Added to the request as "Name: value".
  std::vector<std::pair<std::string, std::string>> headers;
  // Overrides Http::DefaultTimeouts() for this request.
  std::optional<HttpTimeouts> timeouts;
  // Redirects are followed (http and https only) unless this is false.
  bool followRedirects = true;
};

}  // namespace nuvo

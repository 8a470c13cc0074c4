#pragma once
// Per-request settings of the HTTP facility: extra headers and time limits.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuvo {

// Time limits of one transfer, the slow-transfer limit among them. The facility's defaults (Http::DefaultTimeouts) apply unless a request
// brings its own.
struct HttpTimeouts {
  // Connecting (TCP and TLS handshake) must finish within this.
  std::chrono::milliseconds connect{15000};
  // The low-speed limit: a transfer slower than `lowSpeedBytesPerSecond` for `lowSpeedTime` is
  // aborted as a network error. This is what ends a request to a server that accepted the
  // connection but stopped answering, or one that trickles: by default, below 1 KiB a second for 30 s.
  long lowSpeedBytesPerSecond = 1024;
  std::chrono::seconds lowSpeedTime{30};
  // The whole transfer; 0 means no limit (large downloads take as long as they take).
  std::chrono::milliseconds total{0};
};

struct HttpOptions {
  // Added to the request as "Name: value".
  std::vector<std::pair<std::string, std::string>> headers;
  // Overrides Http::DefaultTimeouts() for this request.
  std::optional<HttpTimeouts> timeouts;
  // Redirects are followed (http and https only; https only for a request made over https) unless
  // this is false.
  bool followRedirects = true;
  // The body cap: an answer whose body would pass this many bytes ends as a network error as soon
  // as that is known (from its Content-Length, or as it streams), with the error text
  // "Answer larger than N bytes". For a resumed file the bytes already held count. 0: no cap.
  std::uint64_t maxBodyBytes = 0;
  // File requests: the statuses whose body is put in place. Empty: any 2xx status. The downloader
  // asks for exactly 200, so that no other answer can ever replace an installed file.
  std::vector<long> commitStatuses;
  // A transfer a script asked for: only http and https locations are fetched (any other scheme, a
  // bare path among them, ends as a refused request whose error text names the scheme, and nothing
  // is read), and at most 5 redirects are followed. The host's own reads of packaged files leave it
  // off.
  bool networkOnly = false;
  // The method to send instead of the request kind's own (PUT, DELETE, PATCH, ...; a checked token,
  // see ConfigurableHttpRequest). "HEAD" asks for the headers only. Empty: the kind's method.
  std::string method;
};

}  // namespace nuvo

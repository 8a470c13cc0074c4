#pragma once
// A plain http:// address split the way a request needs it: host, port and the request target.
// Only addresses the client of our own serves parse: printable ASCII, no user name or password, a
// host name, an IPv4 address or a bracketed IPv6 one, and a port of 1 to 65535. Anything else is
// left to libcurl, which gives such addresses its own answer.

#include <optional>
#include <string>
#include <string_view>

namespace nuvo {

struct HttpAddress {
  std::string host;    // without brackets
  int port = 80;
  std::string target;  // path and query, "/" at least; the fragment is dropped
  bool ipv6 = false;

  static std::optional<HttpAddress> Parse(std::string_view url);
  // The Host header's value ("host", "host:8080", "[::1]:8080").
  std::string HostHeader() const;
  // "host:port", the key of kept-alive connections.
  std::string Endpoint() const;

  // The address a redirect's Location names, read against the address that answered.
  static std::string Join(std::string_view base, std::string_view location);
};

}  // namespace nuvo

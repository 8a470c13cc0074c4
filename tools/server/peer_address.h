#pragma once
// A connection's peer address as the server writes it: in the access log, and as the key of the
// reports' cap per address.

#include <sys/socket.h>

#include <string>

namespace holdfasts::server {

class PeerAddress {
 public:
  // "127.0.0.1", "::1", and with `withPort` the port too ("127.0.0.1:40312"); "-" for an address that
  // is neither IPv4 nor IPv6, or none.
  static std::string Text(const sockaddr* address, bool withPort);
};

}  // namespace holdfasts::server

/*
 * Reads the address family first, then casts to the matching IPv4 or IPv6 structure to get host
 * and port.
 */
#include "tools/server/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace holdfasts::server {

std::string PeerAddress::Text(const sockaddr* address, bool withPort) {
  if (!address) return "-";
  char host[INET6_ADDRSTRLEN] = "-";
  int port = 0;
  if (address->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
  } else if (address->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    port = ntohs(a->sin6_port);
  } else {
    return "-";
  }
  // IPv6 gets no brackets here: ::1 with port 8080 comes out as "::1:8080".
  return withPort ? std::string(host) + ":" + std::to_string(port) : std::string(host);
}

}  // namespace holdfasts::server

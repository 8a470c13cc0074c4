#pragma once
// Network reachability as the phone reports it; on a desktop the runner sets it (--network).

#include <string_view>

#include "engine/core/network_reachability.h"

namespace nuvo {

// The reachability the host sees. While NotReachable, HTTP(S) requests fail as network errors, as they
// would on a phone without a connection; local file locations still read.
class Network {
 public:
  // A view onto the host context's `network` (ReachableViaLocalAreaNetwork unless it says otherwise).
  static NetworkReachability Reachability();
  static void SetReachability(NetworkReachability reachability);
  // "wifi" (or "lan"), "carrier", "none".
  static bool ParseReachability(std::string_view text, NetworkReachability& out);
  static const char* ReachabilityName(NetworkReachability reachability);
};

}  // namespace nuvo

#include "engine/net/network.h"

#include <atomic>

namespace nuvo {
namespace {

std::atomic<NetworkReachability>& Current() {
  static std::atomic<NetworkReachability> current{NetworkReachability::ReachableViaLocalAreaNetwork};
  return current;
}

}  // namespace

NetworkReachability Network::Reachability() { return Current().load(); }

void Network::SetReachability(NetworkReachability reachability) { Current().store(reachability); }

bool Network::ParseReachability(std::string_view text, NetworkReachability& out) {
  if (text == "wifi" || text == "lan") {
    out = NetworkReachability::ReachableViaLocalAreaNetwork;
  } else if (text == "carrier") {
    out = NetworkReachability::ReachableViaCarrierDataNetwork;
  } else if (text == "none") {
    out = NetworkReachability::NotReachable;
  } else {
    return false;
  }
  return true;
}

const char* Network::ReachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "none";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "wifi";
  }
  return "wifi";
}

}  // namespace nuvo

#include "engine/net/network.h"

#include "engine/core/host_context.h"

namespace nuvo {

// Application.internetReachability is a static member of the scripts' API (and the network's only
// state on a desktop): it reads and writes the host context installed for the run.
NetworkReachability Network::Reachability() { return HostContext::Current().network; }

void Network::SetReachability(NetworkReachability reachability) { HostContext::Current().network = reachability; }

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

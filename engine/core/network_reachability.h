#pragma once
// How the phone reaches the network: a fact of the platform, kept in the host context.

namespace nuvo {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

}  // namespace nuvo

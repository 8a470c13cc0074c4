#include "engine/net/network.h"

#include <gtest/gtest.h>

#include "engine/core/host_context.h"
#include "engine/net/http.h"

namespace nuvo {
namespace {

// The runner's --network words map to the three reachabilities and back; anything else is refused.
TEST(NetworkTest, ParsesTheRunnerWords) {
  const struct {
    const char* text;
    bool ok;
    NetworkReachability value;
  } cases[] = {
      {"wifi", true, NetworkReachability::ReachableViaLocalAreaNetwork},
      {"carrier", true, NetworkReachability::ReachableViaCarrierDataNetwork},
      {"none", true, NetworkReachability::NotReachable},
      {"WIFI", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    NetworkReachability out = NetworkReachability::ReachableViaLocalAreaNetwork;
    EXPECT_EQ(Network::ParseReachability(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
      EXPECT_STREQ(Network::ReachabilityName(out), c.text);
    }
  }
}

// The default is a local area network; without a network an HTTP request fails as a network error.
TEST(NetworkTest, NotReachableFailsHttpRequests) {
  HostContext context;
  HostContext::Use use(context);
  EXPECT_EQ(Network::Reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  Network::SetReachability(NetworkReachability::NotReachable);
  auto request = Http::Get("http://127.0.0.1:9/never");
  ASSERT_TRUE(Http::WaitFor(*request, std::chrono::seconds(5)));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->StatusCode(), 0);
  EXPECT_EQ(request->Error(), "Network is not reachable");
}

}  // namespace
}  // namespace nuvo

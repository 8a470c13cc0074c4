// The host context: installing one makes every process-wide view read and write it, and the one
// before comes back when it goes.

#include "engine/core/host_context.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "framework/build_config.h"
#include "framework/game_config.h"
#include "launcher/launch.h"

namespace {

using nuvo::HostContext;
using Zel_Framework::BuildConfig;
using Zel_Framework::GameConfig;

TEST(HostContextTest, ViewsReadAndWriteTheInstalledContext) {
  const HostContext& outer = HostContext::Current();
  const std::string outerWritable = outer.paths.writable;
  {
    HostContext context;
    context.paths.packaged = "/pkg";
    context.paths.writable = "/data";
    context.platform = nuvo::RuntimePlatform::IPhonePlayer;
    context.network = nuvo::NetworkReachability::ReachableViaCarrierDataNetwork;
    context.http.caFile = "/ca.pem";
    context.update.patch = false;
    context.update.serverUrl = "https://update.example/";
    context.update.abUrl = "http://cdn.example";
    HostContext::Use use(context);

    EXPECT_EQ(&HostContext::Current(), &context);
    EXPECT_EQ(nuvo::Application::PackagedDataPath(), "/pkg");
    EXPECT_EQ(nuvo::Application::WritableDataPath(), "/data");
    EXPECT_EQ(nuvo::Application::Platform(), nuvo::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(nuvo::Network::Reachability(), nuvo::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(nuvo::Http::CaFile(), "/ca.pem");
    EXPECT_FALSE(GameConfig::EnablePatch);
    EXPECT_EQ(BuildConfig::ab_url(), "http://cdn.example");
    EXPECT_EQ(BuildConfig::app_url(), BuildConfig::DefaultAppUrl);  // empty: the shipped default
    EXPECT_EQ(Launch(context).GetServerUrl(), "https://update.example/service/newGameVersion/getNewVersion");

    // Writing a view writes the context (scripts switch EnablePatch this way).
    GameConfig::EnablePatch = true;
    nuvo::Network::SetReachability(nuvo::NetworkReachability::NotReachable);
    EXPECT_TRUE(context.update.patch);
    EXPECT_EQ(context.network, nuvo::NetworkReachability::NotReachable);
  }
  EXPECT_EQ(&HostContext::Current(), &outer);
  EXPECT_EQ(nuvo::Application::WritableDataPath(), outerWritable);
  EXPECT_TRUE(GameConfig::EnablePatch);
}

// Without a server in the context the launcher asks the built-in default.
TEST(HostContextTest, LauncherFallsBackToTheBuiltInServer) {
  HostContext context;
  HostContext::Use use(context);
  EXPECT_EQ(Launch(context).GetServerUrl(), "http://127.0.0.1:8080/service/newGameVersion/getNewVersion");
}

}  // namespace

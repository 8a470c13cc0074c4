// The run's configuration per layer: installing the host context (the engine's), the update
// configuration (the framework's) and the platform settings makes every process-wide view read and
// write them, and the ones before come back when they go. The launcher reads the update
// configuration it is handed.

#include "engine/core/host_context.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "framework/build_config.h"
#include "framework/game_config.h"
#include "framework/update_config.h"
#include "launcher/launch.h"
#include "platform/platform_settings.h"
#include "platform/platform_wrapper.h"

namespace {

using nuvo::HostContext;
using nuvo::UpdateConfig;
using Zel_Framework::BuildConfig;
using Zel_Framework::GameConfig;

TEST(HostContextTest, ViewsReadAndWriteTheInstalledContext) {
  const HostContext& outer = HostContext::Current();
  const UpdateConfig& outerUpdate = UpdateConfig::Current();
  const std::string outerWritable = outer.paths.writable;
  {
    HostContext context;
    context.paths.packaged = "/pkg";
    context.paths.writable = "/data";
    context.platform = nuvo::RuntimePlatform::IPhonePlayer;
    context.network = nuvo::NetworkReachability::ReachableViaCarrierDataNetwork;
    context.http.caFile = "/ca.pem";
    UpdateConfig update;
    update.patch = false;
    update.serverUrl = "https://update.example/";
    update.abUrl = "http://cdn.example";
    HostContext::Use use(context);
    UpdateConfig::Use useUpdate(update);

    EXPECT_EQ(&HostContext::Current(), &context);
    EXPECT_EQ(&UpdateConfig::Current(), &update);
    EXPECT_EQ(nuvo::Application::PackagedDataPath(), "/pkg");
    EXPECT_EQ(nuvo::Application::WritableDataPath(), "/data");
    EXPECT_EQ(nuvo::Application::Platform(), nuvo::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(nuvo::Network::Reachability(), nuvo::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(nuvo::Http::CaFile(), "/ca.pem");
    EXPECT_FALSE(GameConfig::EnablePatch);
    EXPECT_EQ(BuildConfig::ab_url(), "http://cdn.example");
    EXPECT_EQ(BuildConfig::app_url(), BuildConfig::DefaultAppUrl);  // empty: the shipped default
    EXPECT_EQ(Launch(update).GetServerUrl(), "https://update.example/service/newGameVersion/getNewVersion");

    // Writing a view writes the context (scripts switch EnablePatch this way).
    GameConfig::EnablePatch = true;
    nuvo::Network::SetReachability(nuvo::NetworkReachability::NotReachable);
    EXPECT_TRUE(update.patch);
    EXPECT_EQ(context.network, nuvo::NetworkReachability::NotReachable);
  }
  EXPECT_EQ(&HostContext::Current(), &outer);
  EXPECT_EQ(&UpdateConfig::Current(), &outerUpdate);
  EXPECT_EQ(nuvo::Application::WritableDataPath(), outerWritable);
  EXPECT_TRUE(GameConfig::EnablePatch);
}

// Without a server in its update configuration the launcher asks the built-in default.
TEST(HostContextTest, LauncherFallsBackToTheBuiltInServer) {
  HostContext context;
  HostContext::Use use(context);
  UpdateConfig update;
  EXPECT_EQ(Launch(update).GetServerUrl(), "http://127.0.0.1:8080/service/newGameVersion/getNewVersion");
}

// The hub's class-level WeChat settings read the platform settings installed for the run.
TEST(HostContextTest, HubSettingsReadTheInstalledPlatformSettings) {
  const std::string outerId = PlatformWrapper::AppId();
  {
    PlatformSettings settings;
    settings.wechatAppId = "wx0123456789abcdef";
    settings.wechatAppSecret = "0123456789abcdef0123456789abcdef";
    PlatformSettings::Use use(settings);
    EXPECT_EQ(PlatformWrapper::AppId(), "wx0123456789abcdef");
    EXPECT_EQ(PlatformWrapper::AppSecret(), "0123456789abcdef0123456789abcdef");
  }
  EXPECT_EQ(PlatformWrapper::AppId(), outerId);
}

}  // namespace

// The network going away between two phases of one start-up (PatchListNoNetwork, PatchNoNetwork), and the
// size hint of an empty change list: what the e2e suite cannot drive, since the runner's --network is fixed
// per run.

#include "tests/launcher/launch_fixture.h"

namespace launch_test {
namespace {

using nuvo::Network;
using nuvo::NetworkReachability;

class LaunchNetworkTest : public LaunchTest {};

// The network goes away once the version file has been served: PatchListNoNetwork before any list request;
// "确定" runs the whole version check again (endpoint and version file asked twice, no second "获取版本文件"), and
// with the network back the patch installs B.
TEST_F(LaunchNetworkTest, NetworkLostBeforeTheListShowsPatchListNoNetworkAndRetriesTheVersionCheck) {
  const TestContent a = ContentA(), b = ContentB();
  a.WriteTo(Installed());
  server.Publish(b);
  server.OnFileRequest([name = b.VersionName()](const std::string& requested) {
    if (requested == name) Network::SetReachability(NetworkReachability::NotReachable);
  });
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  EXPECT_EQ(*Dialog(), Failure(kListFailed));
  EXPECT_TRUE(Logged("获取MD5文件,网络错误，请检查网络"));
  EXPECT_EQ(Desc(), "获取补丁列表");
  EXPECT_EQ(server.Requests(b.Md5ListName()), 0);
  EXPECT_EQ(server.EndpointRequests(), 1);

  server.OnFileRequest(nullptr);
  Network::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(Press("确定"));
  EXPECT_FALSE(DialogShown());
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_EQ(server.EndpointRequests(), 2);
  EXPECT_EQ(server.Requests(b.VersionName()), 2);
  EXPECT_EQ(server.Requests(b.Md5ListName()), 1);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"获取版本文件", "获取补丁列表", "获取补丁列表", "更新资源文件", "加载资源文件"}));
  EXPECT_EQ(dialogMessages, std::vector<std::string>{kListFailed});
  EXPECT_EQ(ReadText(Installed("version.txt")), b.VersionText());
  EXPECT_EQ(ReadText(Installed("MD5File.bytes")), b.Md5List());
  EXPECT_TRUE(Logged("HotfixMain.Start B"));
}

// PatchListNoNetwork's "取消" quits before anything else is asked for.
TEST_F(LaunchNetworkTest, PatchListNoNetworkCancelQuits) {
  const TestContent a = ContentA(), b = ContentB();
  a.WriteTo(Installed());
  server.Publish(b);
  server.OnFileRequest([name = b.VersionName()](const std::string& requested) {
    if (requested == name) Network::SetReachability(NetworkReachability::NotReachable);
  });
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  ASSERT_TRUE(Press("取消"));
  EXPECT_TRUE(nuvo::Application::QuitRequested());
  EXPECT_EQ(ReadText(Installed("version.txt")), a.VersionText());
}

// The network goes away while the list is being served: the list still arrives, then PatchNoNetwork with the
// bar at 0 and no patch file asked for. Its "确定" downloads without testing the network again: on carrier data
// now, no size hint (PatchSizeHint) appears and B is installed.
TEST_F(LaunchNetworkTest, NetworkLostBeforeTheSizeHintShowsPatchNoNetworkAndDownloadsWithoutTestingAgain) {
  const TestContent a = ContentA(), b = ContentB();
  a.WriteTo(Installed());
  server.Publish(b);
  server.OnFileRequest([name = b.Md5ListName()](const std::string& requested) {
    if (requested == name) Network::SetReachability(NetworkReachability::NotReachable);
  });
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  EXPECT_EQ(*Dialog(), Failure(kPatchFailed));
  EXPECT_TRUE(Logged("下载补丁,网络错误，请检查网络"));
  EXPECT_EQ(Desc(), "更新资源文件");
  EXPECT_TRUE(launch->Downloading());
  Frames(3);
  EXPECT_EQ(Slider(), 0.0f);
  EXPECT_EQ(Percent(), "0%");
  EXPECT_EQ(server.Requests(b.CdnName("a.assetbundle")), 0);
  EXPECT_EQ(server.Requests(b.CdnName(kScripts)), 0);

  server.OnFileRequest(nullptr);
  Network::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
  ASSERT_TRUE(Press("确定"));
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_FALSE(Logged("不是wifi,提示下载大小"));
  EXPECT_EQ(dialogMessages, std::vector<std::string>{kPatchFailed});
  EXPECT_EQ(server.Requests(b.CdnName("a.assetbundle")), 1);
  EXPECT_EQ(server.Requests(b.CdnName(kScripts)), 1);
  EXPECT_EQ(server.Requests(b.CdnName("ui/b.assetbundle")), 0);
  EXPECT_EQ(ReadText(Installed("version.txt")), b.VersionText());
  EXPECT_EQ(ReadText(Installed("a.assetbundle")), b.files.at("a.assetbundle"));
}

struct EmptyListCase {
  const char* name;
  NetworkReachability atSizeHint;
  std::optional<DialogView> dialog;  // none: the commit follows at once
  const char* logLine;               // nullptr: none
};

class EmptyChangeListTest : public LaunchTest, public ::testing::WithParamInterface<EmptyListCase> {};

// A new version record whose MD5 list equals the installed one: on Wi-Fi the commit and preload follow at
// once; on carrier data PatchSizeHint still asks about 0KB; without network PatchNoNetwork. "确定" commits
// without a single file request (so it works without network too), and the new record is in force.
TEST_P(EmptyChangeListTest, SizeHintOfAnEmptyChangeList) {
  const EmptyListCase& c = GetParam();
  const TestContent a = ContentA();
  TestContent next = a;
  next.label = "1.0.2";
  a.WriteTo(Installed());
  server.Publish(next);
  server.OnFileRequest([name = next.Md5ListName(), reach = c.atSizeHint](const std::string& requested) {
    if (requested == name) Network::SetReachability(reach);
  });
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown() || AtLogin(); })) << LogText();
  if (c.dialog) {
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(*Dialog(), *c.dialog);
    EXPECT_TRUE(launch->Downloading());
    EXPECT_EQ(Slider(), 0.0f);
    ASSERT_TRUE(Press("确定"));
    ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  }
  if (c.logLine) {
    EXPECT_TRUE(Logged(c.logLine));
  }
  EXPECT_EQ(dialogMessages.size(), c.dialog ? 1u : 0u);
  EXPECT_TRUE(Logged("Update resource count = 0"));
  EXPECT_EQ(server.FileRequests(), 2);  // the version file and the list
  EXPECT_EQ(ReadText(Installed("version.txt")), next.VersionText());
  EXPECT_EQ(ReadText(Installed("MD5File.bytes")), a.Md5List());
}

INSTANTIATE_TEST_SUITE_P(
    Networks, EmptyChangeListTest,
    ::testing::Values(EmptyListCase{"Wifi", NetworkReachability::ReachableViaLocalAreaNetwork, std::nullopt, nullptr},
                      EmptyListCase{"CarrierData", NetworkReachability::ReachableViaCarrierDataNetwork,
                                    DialogView{"提示", SizeHint("0KB"), {"取消", "确定"}}, "不是wifi,提示下载大小"},
                      EmptyListCase{"NoNetwork", NetworkReachability::NotReachable, DialogView{"提示", kPatchFailed, {"取消", "确定"}},
                                    "下载补丁,网络错误，请检查网络"}),
    [](const ::testing::TestParamInfo<EmptyListCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launch_test

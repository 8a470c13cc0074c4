// Where and why a start-up stopped short of the login scene, as its patch screen records it: quit at
// a failure dialog, the build too old, a bundle that does not load at its dialog; nothing once it
// hands over.

#include "tests/launcher/launch_fixture.h"

namespace launch_test {
namespace {

class LaunchStopTest : public LaunchTest {
 protected:
  const std::optional<PatchScreen::Stop>& Stopped() const { return patchScreen->Stopped(); }
};

// The endpoint fails: the dialog is the record's until "取消", which quits and records the stop there.
TEST_F(LaunchStopTest, QuitAtADialogIsRecordedWithTheDialog) {
  const TestContent a = ContentA();
  a.WriteTo(Installed());
  server.Publish(a);
  server.SetEndpoint({500});
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  ASSERT_TRUE(patchScreen->ShownDialog());
  EXPECT_EQ(patchScreen->ShownDialog()->id, StartupDialog::VersionCheckFailed);
  EXPECT_FALSE(Stopped());
  ASSERT_TRUE(Press("取消"));
  Frames(2);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Stopped()->phase, "VersionCheck");
  EXPECT_EQ(Stopped()->dialog, StartupDialog::VersionCheckFailed);
  EXPECT_FALSE(patchScreen->ShownDialog());
}

// A build below the endpoint's minimum: "确定" opens the download page and the start-up ends there.
TEST_F(LaunchStopTest, BuildTooOldIsRecordedAfterTheDownloadPage) {
  const TestContent a = ContentA();
  a.WriteTo(Installed());
  server.Publish(a);
  EndpointAnswer answer{200, a.VersionName(), server.Url(), 5, 0};
  server.SetEndpoint(answer);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  ASSERT_TRUE(Press("确定"));
  Frames(2);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Stopped()->dialog, StartupDialog::BuildTooOld);
  EXPECT_FALSE(nuvo::Application::QuitRequested());
}

// A published bundle that does not load even as fetched again, with no previous version to go back
// to: the repair dialog names the bundle (never a screen that waits for nothing); "取消" records the
// stop in the preload at that dialog.
TEST_F(LaunchStopTest, BundleThatDoesNotLoadEndsAtTheRepairDialog) {
  TestContent a = ContentA();
  a.files["ui/b.assetbundle"] = "not a bundle";
  a.WriteTo(Installed());
  server.Publish(a);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return DialogShown(); })) << LogText();
  EXPECT_EQ(patchScreen->ShownDialog()->id, StartupDialog::BundleRepairFailed);
  EXPECT_NE(patchScreen->ShownDialog()->text.message.find("ui/b.assetbundle"), std::string::npos)
      << patchScreen->ShownDialog()->text.message;
  ASSERT_TRUE(Press("取消"));
  Frames(2);
  ASSERT_TRUE(Stopped());
  EXPECT_EQ(Stopped()->phase, "Preload");
  EXPECT_EQ(Stopped()->dialog, StartupDialog::BundleRepairFailed);
}

// A start-up that hands over records no stop.
TEST_F(LaunchStopTest, HandOverRecordsNoStop) {
  const TestContent a = ContentA();
  a.WriteTo(Installed());
  server.Publish(a);
  StartLauncher();
  ASSERT_TRUE(RunUntil([&] { return AtLogin(); })) << LogText();
  EXPECT_FALSE(Stopped());
  EXPECT_FALSE(patchScreen->ShownDialog());
}

}  // namespace
}  // namespace launch_test

// Locations without a scheme (or file://) read local files through the same request interface.
#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/core/host_context.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "tests/support/temp_dir.h"

namespace nuvo {
namespace {

using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;

// A plain path completes neither within the call nor in the first pump after it, then delivers the bytes
// with status 200; file:// followed by the path reads the same file.
TEST(FileLocationTest, ReadsOnALaterPump) {
  TempDir dir;
  const std::string content("packaged\0bytes", 14);
  const auto path = dir.WriteFile("AssetBundles/MD5File.bytes", content);
  for (const std::string& location : {path.string(), "file://" + path.string()}) {
    int callbacks = 0;
    auto request = Http::Get(location);
    request->OnCompleted([&](HttpRequest& r) {
      ++callbacks;
      EXPECT_EQ(r.Text(), content);
    });
    EXPECT_FALSE(request->IsDone());
    Http::Pump();
    EXPECT_FALSE(request->IsDone()) << location;
    Http::Pump();
    ASSERT_TRUE(request->IsDone()) << location;
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_TRUE(request->Error().empty());
    EXPECT_EQ(request->BytesReceived(), content.size());
    EXPECT_EQ(request->Progress(), 1.0f);
    EXPECT_TRUE(request->Succeeded());
  }
}

// Within the frame loop a read made during a frame completes in the next frame.
TEST(FileLocationTest, CompletesOnTheNextFrame) {
  TempDir dir;
  const auto path = dir.WriteFile("a.txt", "a");
  FrameLoop::RunFrame();
  auto request = Http::Get(path.string());
  FrameLoop::RunFrame();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Text(), "a");
}

// Missing files, folders and unknown schemes fail as network errors whose text names the problem;
// works while the network is down.
TEST(FileLocationTest, FailuresAreNetworkErrors) {
  TempDir dir;
  HostContext context;
  HostContext::Use use(context);
  Network::SetReachability(NetworkReachability::NotReachable);
  const struct {
    std::string location;
    std::string errorPart;
  } cases[] = {
      {(dir / "missing.bytes").string(), "missing.bytes"},
      {dir.Path().string(), "folder"},
      {"ftp://127.0.0.1/x", "Unsupported location scheme"},
      {"", "Empty request location"},
  };
  for (const auto& c : cases) {
    auto request = Http::Get(c.location);
    ASSERT_TRUE(Http::WaitFor(*request, std::chrono::seconds(5)));
    EXPECT_TRUE(request->IsNetworkError()) << c.location;
    EXPECT_EQ(request->StatusCode(), 0) << c.location;
    EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
    EXPECT_FALSE(request->Succeeded());
  }
  auto ok = Http::Get(dir.WriteFile("ok.txt", "fine").string());
  ASSERT_TRUE(Http::WaitFor(*ok, std::chrono::seconds(5)));
  EXPECT_EQ(ok->Text(), "fine");
}

// A file location read into a file replaces the target and leaves no temporary file beside it;
// a missing source leaves the earlier target untouched.
TEST(FileLocationTest, CopiesToAFile) {
  TempDir dir;
  const auto source = dir.WriteFile("packaged/version.txt", "{\"version\":\"2\"}");
  const auto target = dir.WriteFile("writable/AssetBundles/version.txt", "old");

  auto missing = Http::GetFile((dir / "packaged/nothing.txt").string(), target);
  ASSERT_TRUE(Http::WaitFor(*missing, std::chrono::seconds(5)));
  EXPECT_TRUE(missing->IsNetworkError());
  EXPECT_EQ(ReadFileText(target), "old");

  auto copy = Http::GetFile(source.string(), target);
  ASSERT_TRUE(Http::WaitFor(*copy, std::chrono::seconds(5)));
  EXPECT_TRUE(copy->Succeeded()) << copy->Error();
  EXPECT_EQ(ReadFileText(target), "{\"version\":\"2\"}");
  EXPECT_TRUE(copy->Text().empty());
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(target.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// Dropping a pending read means it never runs its callback; Abort completes it as a failure at once.
TEST(FileLocationTest, DropAndAbort) {
  TempDir dir;
  const auto path = dir.WriteFile("a.txt", "a");
  bool called = false;
  {
    auto dropped = Http::Get(path.string());
    dropped->OnCompleted([&](HttpRequest&) { called = true; });
  }
  auto aborted = Http::Get(path.string());
  aborted->OnCompleted([&](HttpRequest&) { called = true; });
  aborted->Abort();
  EXPECT_TRUE(aborted->IsDone());
  EXPECT_TRUE(aborted->IsNetworkError());
  EXPECT_EQ(aborted->Error(), "Request aborted");
  for (int i = 0; i < 3; ++i) Http::Pump();
  EXPECT_FALSE(called);
  EXPECT_EQ(Http::ActiveCount(), 0u);
}

}  // namespace
}  // namespace nuvo

// Locations without a scheme (or file://) read local files through the same request interface.
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/host_context.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "tests/support/temp_dir.h"

namespace nuvo {
namespace {

using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;

// A plain path completes not within the call but at the next pump, delivering the bytes with status
// 200; file:// followed by the path reads the same file.
TEST(FileLocationTest, ReadsAtTheNextPump) {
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
    EXPECT_EQ(callbacks, 0);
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

class Reader : public Behaviour {};

// Within the frame loop a read made between frames completes in the next frame; one a routine makes
// in its step is read by the frame's extra pumps, and the routine goes on within the same frame (a
// packaged file copied at a frame rate costs no extra frame), while a refused request still ends on a
// later frame.
TEST(FileLocationTest, CompletesWithinTheFrameOfARoutineStep) {
  TempDir dir;
  const auto path = dir.WriteFile("a.txt", "a");
  FrameLoop::RunFrame();
  auto request = Http::Get(path.string());
  FrameLoop::RunFrame();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Text(), "a");

  auto* host = GameObject::Create("reader")->AddComponent<Reader>();
  std::int64_t madeIn = -1, readIn = -1, refusedIn = -1;
  auto routine = [&]() -> Routine {
    co_await NextFrame{};
    madeIn = Time::FrameCount();
    auto read = Http::Get(path.string());
    co_await read;
    readIn = Time::FrameCount();
    auto refused = Http::Get("gopher://example/a");
    co_await refused;
    refusedIn = Time::FrameCount();
  };
  host->StartRoutine(routine());
  for (int frame = 0; frame < 5 && refusedIn < 0; ++frame)
    FrameLoop::RunFrame(FrameLoop::Clock::now() + std::chrono::milliseconds(20));
  EXPECT_GE(madeIn, 0);
  EXPECT_EQ(readIn, madeIn);
  EXPECT_GT(refusedIn, readIn);
  SceneManager::Get().Reset();
  RoutineScheduler::Get().StopAll();
  ComponentDispatcher::Get().FlushDestroyed();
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

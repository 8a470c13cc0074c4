#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

using testing::EngineTest;

class Host : public Behaviour {};

// An operation that is done when the test says so.
class ManualOperation : public AsyncOperation {
 public:
  bool IsDone() const override { return done; }
  bool done = false;
};

class CountdownWait : public CustomWait {
 public:
  explicit CountdownWait(int n) : left(n) {}
  bool KeepWaiting() override { return --left > 0; }
  int left;
};

class RoutineTest : public EngineTest {
 protected:
  Host* host = nullptr;
  std::vector<std::string> steps;
  void SetUp() override {
    EngineTest::SetUp();
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame();
  }
};

// Each wait kind resumes the routine at the right point: the next frame, the end of the frame,
// after a time, when an operation is done, when a custom wait says so.
TEST_F(RoutineTest, EachWaitResumesAtItsPoint) {
  ManualOperation op;
  auto routine = [&]() -> Routine {
    steps.push_back("start");
    co_await NextFrame{};
    steps.push_back("frame " + std::to_string(Time::FrameCount()));
    co_await EndOfFrame{};
    steps.push_back("end of frame " + std::to_string(Time::FrameCount()));
    co_await Seconds{0.5};
    steps.push_back("seconds at frame " + std::to_string(Time::FrameCount()));
    co_await op;
    steps.push_back("operation");
    co_await std::shared_ptr<CustomWait>(std::make_shared<CountdownWait>(3));
    steps.push_back("custom at frame " + std::to_string(Time::FrameCount()));
  };
  FrameLoop::RunFrame();  // frame 1
  RoutineHandle handle = host->StartRoutine(routine());
  EXPECT_EQ(steps, std::vector<std::string>{"start"});  // runs at once up to its first wait
  Frames(1);                                             // frame 2: next frame, then its end
  EXPECT_EQ(steps.back(), "end of frame 2");
  Frames(4);  // 0.4 s later: not yet
  EXPECT_EQ(steps.back(), "end of frame 2");
  Frames(1);  // frame 7, 0.5 s after frame 2
  EXPECT_EQ(steps.back(), "seconds at frame 7");
  Frames(3);
  EXPECT_EQ(steps.back(), "seconds at frame 7");
  op.done = true;
  Frames(1);
  EXPECT_EQ(steps.back(), "operation");
  Frames(3);
  EXPECT_EQ(steps.back(), "custom at frame 14");
  EXPECT_TRUE(handle->Done());
  EXPECT_EQ(steps[1], "frame 2");
}

// Awaiting another routine starts it on the same component and resumes when it has finished.
TEST_F(RoutineTest, WaitsForAnotherRoutine) {
  auto child = [&]() -> Routine {
    steps.push_back("child begins");
    co_await NextFrame{};
    co_await NextFrame{};
    steps.push_back("child ends");
  };
  auto parent = [&]() -> Routine {
    co_await child();
    steps.push_back("parent resumes");
  };
  host->StartRoutine(parent());
  EXPECT_EQ(steps, std::vector<std::string>{"child begins"});
  Frames(2);
  EXPECT_EQ(steps, (std::vector<std::string>{"child begins", "child ends", "parent resumes"}));
}

// A value returned by a routine reaches the routine that awaits it, through two levels, in the frame
// the innermost one ends.
TEST_F(RoutineTest, ValueReturnedThroughTwoLevels) {
  auto grandchild = [&]() -> RoutineOf<int> {
    co_await NextFrame{};
    co_return 41;
  };
  auto child = [&]() -> RoutineOf<std::string> {
    const int n = co_await grandchild();
    co_return "got " + std::to_string(n + 1);
  };
  auto parent = [&]() -> Routine {
    std::string text = co_await child();
    steps.push_back(text + " at frame " + std::to_string(Time::FrameCount()));
  };
  FrameLoop::RunFrame();
  host->StartRoutine(parent());
  EXPECT_TRUE(steps.empty());
  Frames(1);
  EXPECT_EQ(steps, std::vector<std::string>{"got 42 at frame 2"});
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

// What a child throws reaches the awaiting parent: caught there it is the parent's to handle (no
// line of its own); not caught, it ends the parent with one exception line.
TEST_F(RoutineTest, ChildFailureReachesTheParent) {
  auto failing = []() -> RoutineOf<int> {
    co_await NextFrame{};
    throw std::runtime_error("child failed");
  };
  auto catching = [&]() -> Routine {
    try {
      co_await failing();
      steps.push_back("never");
    } catch (const std::runtime_error& e) {
      steps.push_back(std::string("caught ") + e.what());
    }
  };
  auto passing = [&]() -> Routine {
    co_await failing();
    steps.push_back("never");
  };
  host->StartRoutine(catching());
  RoutineHandle uncaught = host->StartRoutine("passing", passing());
  Frames(2);
  EXPECT_EQ(steps, std::vector<std::string>{"caught child failed"});
  EXPECT_TRUE(uncaught->Done());
  EXPECT_EQ(CountLines(LogType::Exception), 1);
}

// Stopping the awaiting routine stops the child it waits for, and the child's own child.
TEST_F(RoutineTest, StoppingTheParentEndsTheChild) {
  int ticks = 0;
  auto ticker = [&ticks]() -> RoutineOf<int> {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
    co_return 0;
  };
  auto middle = [&]() -> RoutineOf<int> { co_return co_await ticker(); };
  auto parent = [&]() -> Routine {
    co_await middle();
    steps.push_back("never");
  };
  host->StartRoutine("parent", parent());
  Frames(2);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(RoutineScheduler::Get().Count(), 3u);
  host->StopRoutine("parent");
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
  Frames(2);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(steps.empty());
}

// Routines stop when their object is deactivated or destroyed, or by name; their frames are destroyed.
TEST_F(RoutineTest, StopsOnDeactivationDestructionAndByName) {
  int ticks = 0;
  auto ticker = [&ticks]() -> Routine {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  };
  host->StartRoutine(ticker());
  Frames(2);
  EXPECT_EQ(ticks, 3);
  host->GetGameObject()->SetActive(false);
  Frames(2);
  EXPECT_EQ(ticks, 3);
  host->GetGameObject()->SetActive(true);
  Frames(1);
  EXPECT_EQ(ticks, 3);  // deactivation ended it for good

  RoutineHandle named = host->StartRoutine("tick", ticker());
  RoutineHandle other = host->StartRoutine("other", ticker());
  host->StopRoutine("tick");
  EXPECT_TRUE(named->Done());
  EXPECT_FALSE(other->Done());
  Destroy(host->GetGameObject());
  Frames(1);
  EXPECT_TRUE(other->Done());
  EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

// A routine may stop itself; a routine that throws is logged and ended.
TEST_F(RoutineTest, SelfStopAndFailure) {
  auto selfStopping = [&]() -> Routine {
    co_await NextFrame{};
    host->StopRoutine("self");
    steps.push_back("still running until the next wait");
    co_await NextFrame{};
    steps.push_back("never");
  };
  auto failing = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  };
  RoutineHandle a = host->StartRoutine("self", selfStopping());
  RoutineHandle b = host->StartRoutine(failing());
  Frames(3);
  EXPECT_TRUE(a->Done());
  EXPECT_TRUE(b->Done());
  EXPECT_EQ(steps, std::vector<std::string>{"still running until the next wait"});
  EXPECT_EQ(CountLines(LogType::Exception), 1);
}

// A routine cannot be started on an inactive component.
TEST_F(RoutineTest, RefusedOnInactiveObject) {
  host->GetGameObject()->SetActive(false);
  auto r = []() -> Routine { co_return; };
  EXPECT_TRUE(host->StartRoutine(r())->Done());
  EXPECT_EQ(CountLines(LogType::Warning), 1);
}

}  // namespace
}  // namespace nuvo

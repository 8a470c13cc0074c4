#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_step_object.h"
#include "engine/lua/register_lua.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

class Host : public Behaviour {};

class StepObjectTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ModuleList{LuaModule()}.RegisterScriptTypes();
    env = std::make_unique<LuaEnv>();
    host = GameObject::Create("host")->AddComponent<Host>();
    env->DoString("steps = {} function Note(s) steps[#steps + 1] = s .. '@' .. Time.FrameCount() end");
  }
  void TearDown() override {
    SceneManager::Get().Reset();
    RoutineScheduler::Get().StopAll();
    env.reset();
    EngineTest::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameLoop::RunFrame();
  }
  RoutineHandle Start(const std::string& chunk) {
    return host->StartRoutine(std::make_unique<LuaStepObject>(env->DoString(chunk).front()));
  }
  std::string Steps() {
    return env->DoString("return table.concat(steps, ' ')").front().AsString();
  }

  std::unique_ptr<LuaEnv> env;
  Host* host = nullptr;
};

// A table with MoveNext and Current is stepped by the scheduler and waits as Current says.
TEST_F(StepObjectTest, TableFollowingTheProtocol) {
  FrameLoop::RunFrame();  // frame 1
  RoutineHandle routine = Start(
      "local step = 0\n"
      "return { MoveNext = function(self)\n"
      "  step = step + 1 Note('step' .. step)\n"
      "  if step == 1 then self.Current = nil return true end\n"
      "  if step == 2 then self.Current = Seconds(0.25) return true end\n"
      "  if step == 3 then self.Current = EndOfFrame() return true end\n"
      "  return false end }");
  EXPECT_EQ(Steps(), "step1@1");  // the first step runs at once
  Frames(1);                      // next frame
  EXPECT_EQ(Steps(), "step1@1 step2@2");
  Frames(2);  // 0.1 s a frame: the quarter second is not over
  EXPECT_EQ(Steps(), "step1@1 step2@2");
  Frames(1);
  EXPECT_EQ(Steps(), "step1@1 step2@2 step3@5 step4@5");  // resumed at the end of that frame, then done
  EXPECT_TRUE(routine->Done());
}

// A coroutine is a step routine too: each yield is a wait; another step object is started on
// the same component and waited for.
TEST_F(StepObjectTest, CoroutinesAndNestedRoutines) {
  FrameLoop::RunFrame();
  RoutineHandle routine = Start(
      "return coroutine.create(function()\n"
      "  Note('outer')\n"
      "  coroutine.yield(coroutine.create(function() Note('inner') coroutine.yield() Note('inner done') end))\n"
      "  Note('outer done')\n"
      "end)");
  EXPECT_EQ(Steps(), "outer@1 inner@1");
  Frames(1);
  EXPECT_EQ(Steps(), "outer@1 inner@1 inner done@2 outer done@2");
  EXPECT_TRUE(routine->Done());
}

// A script error in a step ends that routine with an error line; the host and other routines go on.
TEST_F(StepObjectTest, FailingStepEndsTheRoutine) {
  FrameLoop::RunFrame();
  RoutineHandle failing = Start("return coroutine.create(function() coroutine.yield() error('bad step') end)");
  RoutineHandle fine = Start("return coroutine.create(function() coroutine.yield() Note('fine') end)");
  Frames(1);
  EXPECT_TRUE(failing->Done());
  EXPECT_TRUE(fine->Done());
  EXPECT_EQ(Steps(), "fine@2");
  ASSERT_EQ(CountLines(LogType::Exception), 1);
  bool found = false;
  for (const auto& line : lines) found = found || line.second.find("bad step") != std::string::npos;
  EXPECT_TRUE(found);
}

// Destroying the component's object stops its routines and releases the script objects.
TEST_F(StepObjectTest, DestroyedOwnerReleasesTheScriptObject) {
  FrameLoop::RunFrame();
  const int before = env->HeldReferences();
  RoutineHandle routine = Start("return coroutine.create(function() while true do coroutine.yield() Note('tick') end end)");
  EXPECT_GT(env->HeldReferences(), before);
  Frames(1);
  Destroy(host->GetGameObject());  // takes effect at the end of the next frame
  Frames(2);
  EXPECT_EQ(Steps(), "tick@2 tick@3");
  EXPECT_EQ(env->HeldReferences(), before);
  env->FullGc();
}

// Only values that follow the protocol are step objects.
TEST_F(StepObjectTest, RecognisesStepObjects) {
  auto is = [&](const char* chunk) { return LuaStepObject::IsStepObject(env->DoString(chunk).front()); };
  EXPECT_TRUE(is("return { MoveNext = function() return false end }"));
  EXPECT_TRUE(is("return setmetatable({}, { __index = { MoveNext = function() end } })"));
  EXPECT_TRUE(is("return coroutine.create(function() end)"));
  EXPECT_FALSE(is("local c = coroutine.create(function() end) coroutine.resume(c) return c"));
  EXPECT_FALSE(is("return {}"));
  EXPECT_FALSE(is("return 5"));
  EXPECT_FALSE(is("return Seconds(1)"));
  EXPECT_THROW(LuaStepObject(env->DoString("return 'text'").front()), LuaError);
}

}  // namespace
}  // namespace nuvo

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/core/routine.h"
#include "engine/lua/lua_class.h"
#include "luahost/coroutine_runner.h"
#include "luahost_fixture.h"

namespace luahost_test {
namespace {

// A host step routine handed to scripts, as Launch.AsyncCopyFile is.
nuvo::Routine WaitFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await nuvo::NextFrame{};
}

struct TestRoutines {};

class CoroutineRunnerTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // The test's own class, as a module: registered once per process, before the first environment.
    const nuvo::Module testTypes{"coroutine runner test", nuvo::ModuleLevel::Host, {}, [] {
      nuvo::LuaClass<TestRoutines>("TestRoutines").StaticMethod("WaitFrames", &WaitFrames);
    }};
    nuvo::ModuleList{testTypes}.RegisterScriptTypes();
    Lumo()->Init();
    object = nuvo::GameObject::Create("Runner");
    runner = object->AddComponent<Coroutine_Runner>();
    Env().Global().Set("runner", runner);
    Eval("calls = {} function Called(name) return function() calls[#calls + 1] = name .. '@' .. Time.FrameCount() end end");
  }
  std::string Calls() { return Eval("return table.concat(calls, ' ')").AsString(); }

  nuvo::GameObject* object = nullptr;
  Coroutine_Runner* runner = nullptr;
};

// Nil waits until the next frame; the callback never runs inside the call.
TEST_F(CoroutineRunnerTest, NilWaitsForTheNextFrame) {
  Frames(1);
  Eval("runner:YieldAndCallback(nil, Called('nil'))");
  EXPECT_EQ(Calls(), "");
  Frames(1);
  EXPECT_EQ(Calls(), "nil@2");
  Frames(2);
  EXPECT_EQ(Calls(), "nil@2");  // once
}

// A time wait of 2 s calls back in the first frame at least 2 s later; waits of 2 s and then 1 s
// call back in the opposite order.
TEST_F(CoroutineRunnerTest, TimeWaits) {
  nuvo::Time::SetFixedStep(0.125);  // exact in binary: 1 s is 8 frames
  Frames(1);
  Eval("START = Time.TimeSinceStart()"
       "runner:YieldAndCallback(Seconds(2), function() AT = Time.TimeSinceStart() end)"
       "runner:YieldAndCallback(Seconds(2), Called('two'))"
       "runner:YieldAndCallback(Seconds(1), Called('one'))");
  Frames(30);
  const double start = Global("START").AsNumber();
  const double at = Global("AT").AsNumber();
  EXPECT_GE(at, start + 2.0);
  EXPECT_LT(at, start + 2.0 + 0.125);
  EXPECT_EQ(Calls(), "one@9 two@17");
}

// Host step routines and script step objects (tables and coroutines) are run as routines of
// their own on the runner and waited for until they have finished.
TEST_F(CoroutineRunnerTest, StepRoutinesAreWaitedFor) {
  Frames(1);
  Eval("runner:YieldAndCallback(TestRoutines.WaitFrames(3), Called('host'))"
       "runner:YieldAndCallback(coroutine.create(function() coroutine.yield(nil) coroutine.yield(Seconds(0.45)) end),"
       "  Called('coroutine'))"
       "local n = 0 runner:YieldAndCallback({MoveNext = function(self) n = n + 1 return n < 3 end}, Called('table'))");
  Frames(10);
  EXPECT_EQ(Calls(), "table@3 host@4 coroutine@7");
  EXPECT_TRUE(Failures().empty());
}

// Destroying or deactivating the runner's object stops its routines, nested ones included:
// their callbacks never run.
TEST_F(CoroutineRunnerTest, StoppedRunnersNeverCallBack) {
  Eval("steps = 0 runner:YieldAndCallback(coroutine.create(function() while true do steps = steps + 1 coroutine.yield() end end),"
       "  Called('nested'))"
       "runner:YieldAndCallback(Seconds(0.5), Called('timed'))");
  Frames(2);
  object->SetActive(false);
  const auto steps = Global("steps").AsInteger();
  object->SetActive(true);
  Frames(10);
  EXPECT_EQ(Global("steps").AsInteger(), steps);
  EXPECT_EQ(Calls(), "");

  Eval("runner:YieldAndCallback(Seconds(0.5), Called('destroyed'))");
  nuvo::Destroy(object);
  Frames(3);
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Env().HeldReferences(), 0);  // the routines let go of their callbacks
}

// A failing callback ends its routine with one logged failure; the runner's other routines go on.
TEST_F(CoroutineRunnerTest, FailingCallbackIsLogged) {
  Eval("runner:YieldAndCallback(nil, function() error('callback broke') end)"
       "runner:YieldAndCallback(nil, Called('fine'))");
  Frames(1);
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_NE(Failures()[0].find("callback broke"), std::string::npos) << Failures()[0];
  EXPECT_EQ(Calls(), "fine@1");
  EXPECT_THROW(runner->YieldAndCallback(nuvo::LuaValue(), nuvo::LuaFunction()), std::invalid_argument);
}

}  // namespace
}  // namespace luahost_test

// A row of script functions called from one entry into Lua: in order, each failure reported with
// its position and with the message and trace a call of its own gives, the calls after it still
// made; each call with the watchdog's whole time limit; positions changed while the row runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/host_context.h"
#include "engine/lua/lua_call_series.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"
#include "tests/support/lua_chunks.h"

namespace nuvo::testing {
namespace {

struct Failure {
  std::size_t position;
  LuaError error;
};

std::vector<LuaFunction> Functions(LuaEnv& env, const std::string& global) {
  LuaTable list = env.Global().RawGet(global).AsTable();
  std::vector<LuaFunction> out;
  for (std::size_t i = 1; i <= list.Length(); ++i) out.push_back(list.RawGet(static_cast<int>(i)).AsFunction());
  return out;
}

std::vector<Failure> RunAll(LuaCallSeries& series) {
  std::vector<Failure> failures;
  series.Run([&](std::size_t position, const LuaError& e) { failures.push_back({position, e}); });
  return failures;
}

std::string Calls(LuaEnv& env) { return holdfasts::test::EvalChunk(env, "return table.concat(calls, ',')").AsString(); }

TEST(LuaCallSeriesTest, FailuresReadAsCallsOfTheirOwn) {
  LuaEnv env;
  env.DoString(R"(
    calls = {}
    local function note(s) calls[#calls + 1] = s end
    local function deep(n) if n == 0 then error("deep failure") end return 1 + deep(n - 1) end
    local function tail(n) if n == 0 then error({}) end return tail(n - 1) end
    function Named() note("named") error("from a global function") end
    F = {
      function() note("first") end,
      function() note("nil") local t = nil return t.x end,
      function() note("deep") deep(30) end,
      function() note("tail") return tail(3) end,
      Named,
      function() note("last") end,
    }
  )", "widgets");
  std::vector<LuaFunction> f = Functions(env, "F");
  LuaCallSeries series(env.State(), f.size() + 1);  // the last position stays empty
  for (std::size_t i = 0; i < f.size(); ++i) series.Set(i, f[i]);
  const std::vector<Failure> failures = RunAll(series);
  EXPECT_EQ(Calls(env), "first,nil,deep,tail,named,last");
  ASSERT_EQ(failures.size(), 4u);
  const std::size_t positions[] = {1, 2, 3, 4};
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const Failure& failure = failures[i];
    EXPECT_EQ(failure.position, positions[i]);
    EXPECT_FALSE(failure.error.StoppedByWatchdog());
    try {
      f[failure.position].Call();
      ADD_FAILURE() << "position " << failure.position << " did not fail alone";
    } catch (const LuaError& alone) {
      EXPECT_EQ(std::string(failure.error.Message()), alone.Message());
      EXPECT_EQ(failure.error.Traceback(), alone.Traceback()) << "position " << failure.position;
    }
  }
  EXPECT_NE(failures[1].error.Traceback().find("(skipping"), std::string::npos) << failures[1].error.Traceback();
  // The series runs again as it is.
  env.DoString("calls = {}");
  EXPECT_EQ(RunAll(series).size(), 4u);
  EXPECT_EQ(Calls(env), "first,nil,deep,tail,named,last");
}

// A host member a call runs may change the positions the row has not reached yet.
LuaCallSeries* running = nullptr;
std::vector<LuaFunction>* runningFunctions = nullptr;
int SwapLater(lua_State*) {
  running->Clear(2);
  running->Set(3, (*runningFunctions)[2]);
  running->Set(0, (*runningFunctions)[2]);  // already passed: not called again
  return 0;
}

TEST(LuaCallSeriesTest, LaterPositionsChangeWhileItRuns) {
  LuaEnv env;
  lua_register(env.State(), "SwapLater", &SwapLater);
  env.DoString(R"(
    calls = {}
    F = {
      function() calls[#calls + 1] = "a" SwapLater() end,
      function() calls[#calls + 1] = "b" end,
      function() calls[#calls + 1] = "c" end,
    }
  )");
  std::vector<LuaFunction> f = Functions(env, "F");
  LuaCallSeries series(env.State(), 4);
  for (std::size_t i = 0; i < f.size(); ++i) series.Set(i, f[i]);
  running = &series;
  runningFunctions = &f;
  EXPECT_TRUE(RunAll(series).empty());
  running = nullptr;
  EXPECT_EQ(Calls(env), "a,b,c");  // c moved from position 2 to 3
  // The series holds its functions only while their owners do.
  f.clear();
  env.DoString("F = nil");
  env.FullGc();
  env.DoString("calls = {}");
  EXPECT_TRUE(RunAll(series).empty());
  EXPECT_EQ(Calls(env), "");
}

// Seconds on the watchdog's clock, for scripts that wait by it.
int Now(lua_State* L) {
  lua_pushnumber(L, std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
  return 1;
}

// Each call has the whole time limit: three calls that together run past it all end, the one that
// never returns is stopped alone, and the call after it runs.
TEST(LuaCallSeriesTest, EachCallHasTheWholeTimeLimit) {
  HostContext context;
  // A second of limit and calls of 0.4 s: a call descheduled for up to 0.6 s on a busy machine still ends
  // inside its limit, and the three together still run past it.
  context.scripts.timeLimitSeconds = 1;
  HostContext::Use use{context};
  LuaEnv env;
  lua_register(env.State(), "Now", &Now);
  env.DoString(R"(
    calls = {}
    local function busy(s) local t = Now() while Now() - t < s do end end
    F = {
      function() busy(0.4) calls[#calls + 1] = "1" end,
      function() busy(0.4) calls[#calls + 1] = "2" end,
      function() busy(0.4) calls[#calls + 1] = "3" end,
      function() while true do end end,
      function() calls[#calls + 1] = "after" end,
    }
  )");
  std::vector<LuaFunction> f = Functions(env, "F");
  LuaCallSeries series(env.State(), f.size());
  for (std::size_t i = 0; i < f.size(); ++i) series.Set(i, f[i]);
  const std::vector<Failure> failures = RunAll(series);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].position, 3u);
  EXPECT_TRUE(failures[0].error.StoppedByWatchdog());
  EXPECT_NE(std::string(failures[0].error.Message()).find("script ran for 1 s without returning"), std::string::npos)
      << failures[0].error.Message();
  EXPECT_EQ(Calls(env), "1,2,3,after");
}

}  // namespace
}  // namespace nuvo::testing

// The limits a guest script runs under: a call from the host that does not return within the time
// limit is stopped with its error (also when the script catches it, or loops in a coroutine or a
// callback); an allocation past the memory limit fails as "not enough memory"; the state goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/host_context.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_function.h"

namespace nuvo::testing {
namespace {

class LuaLimitsTest : public ::testing::Test {
 protected:
  // A state made under these limits (they are read when the state is made).
  std::unique_ptr<LuaEnv> MakeEnv(double seconds, int megabytes) {
    context.scripts.timeLimitSeconds = seconds;
    context.scripts.memoryLimitMb = megabytes;
    return std::make_unique<LuaEnv>();
  }

  HostContext context;
  HostContext::Use use{context};
};

TEST_F(LuaLimitsTest, ACallThatNeverReturnsIsStopped) {
  auto env = MakeEnv(0.2, 0);
  const char* loops[] = {
      "while true do end",
      // Catching the stop does not let the script go on.
      "while true do pcall(function() while true do end end) end",
      "coroutine.wrap(function() while true do end end)()",
      // A coroutine that loops, resumed again and again by a script that ignores its failure.
      "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
      "local function f() return f() end f()",  // a tail call never grows the stack
  };
  for (const char* loop : loops) {
    try {
      env->DoString(loop, "loop");
      ADD_FAILURE() << "not stopped: " << loop;
    } catch (const LuaError& e) {
      EXPECT_NE(std::string(e.Message()).find("script ran for 0.2 s without returning"), std::string::npos)
          << e.Message();
      EXPECT_TRUE(e.StoppedByWatchdog()) << loop;
      EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos) << loop;
    }
    // The next call has its own time: a short one runs to its end.
    EXPECT_EQ(env->DoString("local n = 0 for i = 1, 1000 do n = n + i end return n")[0].AsInteger(), 500500);
  }
  // A callback the host calls is one call from the host too.
  LuaFunction spin = env->DoString("return function() while true do end end")[0].AsFunction();
  try {
    spin.Call();
    ADD_FAILURE() << "callback not stopped";
  } catch (const LuaError& e) {
    EXPECT_TRUE(e.StoppedByWatchdog());
  }
  // An ordinary failure is no stop.
  try {
    env->DoString("error('plain')");
  } catch (const LuaError& e) {
    EXPECT_FALSE(e.StoppedByWatchdog());
  }
}

TEST_F(LuaLimitsTest, MemoryPastTheLimitIsNotEnoughMemory) {
  auto env = MakeEnv(0, 16);
  const char* hogs[] = {
      "local s = string.rep('x', 2 * 1024 * 1024 * 1024 - 1)",  // 2 GiB, the largest string Lua makes
      "local t = {} for i = 1, 1e9 do t[i] = i end",
      "local parts = {} for i = 1, 1e6 do parts[i] = string.rep('y', 1000) .. i end",
  };
  for (const char* hog : hogs) {
    try {
      env->DoString(hog, "hog");
      ADD_FAILURE() << "no failure: " << hog;
    } catch (const LuaError& e) {
      EXPECT_NE(std::string(e.Message()).find("not enough memory"), std::string::npos) << e.Message();
    }
    env->FullGc();
    EXPECT_EQ(env->DoString("return #string.rep('z', 1024 * 1024)")[0].AsInteger(), 1024 * 1024) << hog;
  }
  // A script may catch it and go on.
  EXPECT_EQ(env->DoString("local ok, e = pcall(string.rep, 'x', 2^31 - 1) return e")[0].AsString(), "not enough memory");
  // Without a limit the same state size is fine.
  auto unlimited = MakeEnv(0, 0);
  EXPECT_EQ(unlimited->DoString("return #string.rep('x', 100 * 1024 * 1024)")[0].AsInteger(), 100 * 1024 * 1024);
}

}  // namespace
}  // namespace nuvo::testing

#include <gtest/gtest.h>

#include "engine/lua/lua_env.h"
#include "tests/engine/lua/lua_test_classes.h"

namespace nuvo::testing {
namespace {

using CallbackTest = LuaTest;

// A script function passed to a host member becomes a typed callback that the host calls later;
// it keeps the function alive while held (even with no script reference left).
TEST_F(CallbackTest, ScriptFunctionsAsHostCallbacks) {
  Button button;
  env->Global().Set("button", &button);
  env->DoString(
      "clicks = {}\n"
      "button:AddListener(function(text) clicks[#clicks + 1] = text end)\n"
      "button:SetCombiner(function(a, b) return a * b end)\n");
  env->FullGc();
  button.Click("first");
  button.Click("second");
  EXPECT_EQ(Eval("return table.concat(clicks, ',')").AsString(), "first,second");
  EXPECT_DOUBLE_EQ(button.combiner(6, 7), 42.0);
  EXPECT_EQ(env->HeldReferences(), 2);
  button.Clear();
  EXPECT_EQ(env->HeldReferences(), 0);
}

// Copies of a callback share one reference; the last copy releases it.
TEST_F(CallbackTest, CopiesShareTheReference) {
  Button button;
  env->Global().Set("button", &button);
  env->DoString("button:AddListener(function() end)");
  auto copy = button.listeners.front();
  EXPECT_EQ(env->HeldReferences(), 1);
  button.Clear();
  EXPECT_EQ(env->HeldReferences(), 1);
  copy = nullptr;
  EXPECT_EQ(env->HeldReferences(), 0);
}

// A script error inside a callback is a host failure with message and traceback; called from
// inside a script's own call it becomes that script's error.
TEST_F(CallbackTest, ErrorsInCallbacks) {
  Button button;
  env->Global().Set("button", &button);
  env->DoString("button:AddListener(function(text) error('cannot handle ' .. text) end)", "ui");
  try {
    button.Click("tap");
    FAIL() << "no failure";
  } catch (const LuaError& e) {
    EXPECT_EQ(std::string(e.what()), "[string \"ui\"]:1: cannot handle tap");
    EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
  }
  EXPECT_EQ(Eval("return button:ClickNow(function(n) return 'n=' .. n end)").AsString(), "got n=7");
  std::string error = ErrorOf("button:ClickNow(function(n) error('inner') end)");
  EXPECT_NE(error.find("Zel_Test.Clicker.ClickNow: [string \"chunk\"]:1: inner"), std::string::npos) << error;
  error = ErrorOf("button:ClickNow(function(n) return {} end)");
  EXPECT_NE(error.find("returned a table where the host expects string"), std::string::npos) << error;
  error = ErrorOf("button:AddListener(42)");
  EXPECT_NE(error.find("Zel_Test.Clicker.AddListener expects (function) but got (integer)"), std::string::npos) << error;
  button.Clear();
}

// While a host object holds a script function, disposal is refused; once it lets go, it succeeds.
TEST_F(CallbackTest, HeldCallbackBlocksDisposal) {
  Button button;
  env->Global().Set("button", &button);
  env->DoString("button:AddListener(function() end)");
  EXPECT_THROW(env->Dispose(), LuaError);
  button.Clear();
  env->Dispose();
  EXPECT_TRUE(env->IsDisposed());
}

// A callback whose environment was disposed fails clearly instead of touching a closed state.
TEST_F(CallbackTest, CallbackOutlivingItsEnvironment) {
  LuaFunction f = env->DoString("return function() return 1 end").front().AsFunction();
  LuaFunction copy = f;
  f.Reset();
  copy.Reset();
  env->Dispose();
  EXPECT_THROW(copy.Call(), LuaError);
  LuaFunction never;
  EXPECT_THROW(never.Call(), LuaError);
}

// The host calls a script function directly with typed arguments and results.
TEST_F(CallbackTest, CallingScriptFunctions) {
  env->DoString("function Sum(a, b, c) return a + b + c, 'done' end");
  LuaFunction sum = env->Global().Get<LuaFunction>("Sum");
  EXPECT_EQ(sum.Call<int>(1, 2, 3), 6);
  auto all = sum.Call<std::vector<LuaValue>>(1.5, 2, 3);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_DOUBLE_EQ(all[0].AsNumber(), 6.5);
  EXPECT_EQ(all[1].AsString(), "done");
  Node node("passed");
  env->DoString("function NameOf(n) return n.name end");
  EXPECT_EQ(env->Global().Get<LuaFunction>("NameOf").Call<std::string>(&node), "passed");
}

// A function read from a table becomes a typed callback; a missing one reads as empty.
TEST_F(CallbackTest, FunctionsReadFromTables) {
  env->DoString("PLATFORM_WRAPPER = { OnGetTokenInfo = function(openid, token, refresh) last = openid .. token .. refresh end }");
  LuaTable wrapper = env->Global().Get<LuaTable>("PLATFORM_WRAPPER");
  auto onToken = wrapper.Get<LuaFunction>("OnGetTokenInfo").AsCallback<void(std::string, std::string, std::string)>();
  onToken("o", "t", "r");
  EXPECT_EQ(Eval("return last").AsString(), "otr");
  EXPECT_TRUE(wrapper.Get<LuaFunction>("LookVedioBack").Empty());
  EXPECT_TRUE(env->Global().Get<LuaTable>("NO_SUCH_TABLE").Empty());
  EXPECT_FALSE(wrapper.Get<LuaFunction>("LookVedioBack").AsCallback<void()>());
}

// Coroutines call host members that call script functions back; a yield across the host is a
// script error, not a crash.
TEST_F(CallbackTest, CoroutinesThroughTheHost) {
  Button button;
  env->Global().Set("button", &button);
  EXPECT_EQ(Eval("local co = coroutine.wrap(function() coroutine.yield(button:ClickNow(function(n) return 'c' .. n end)) end) "
                 "return co()")
                .AsString(),
            "got c7");
  std::string error = ErrorOf(
      "local co = coroutine.wrap(function() return button:ClickNow(function(n) coroutine.yield() return '' end) end) co()");
  EXPECT_NE(error.find("attempt to yield"), std::string::npos) << error;
  EXPECT_EQ(Eval("return button:ClickNow(function(n) return 'still fine' end)").AsString(), "got still fine");
}

}  // namespace
}  // namespace nuvo::testing

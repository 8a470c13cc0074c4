#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/game_object.h"
#include "luahost/coroutine_runner.h"
#include "luahost_fixture.h"
#include "tests/support/test_http_server.h"

namespace luahost_test {
namespace {

using CoroutineRunnerHttpTest = LuaHostTest;

// A script starts GET requests, waits on them with the runner and reads the answers once they
// are done: body, status and error, for a found and a missing page of a loopback server.
TEST_F(CoroutineRunnerHttpTest, WaitsForRequests) {
  holdfasts::test::TestHttpServer server;
  server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi there", "text/plain"); });
  server.Start();
  Lumo()->Init();
  Env().Global().Set("runner", nuvo::GameObject::Create("Runner")->AddComponent<Coroutine_Runner>());
  Env().Global().Set("BASE", server.Url());
  Eval(R"(
    local found, missing = HttpRequest.Get(BASE .. '/hello'), HttpRequest.Get(BASE .. '/missing')
    assert(not found.isDone)
    runner:YieldAndCallback(found, function()
      FOUND = {found.isDone, found.status, found.text, #found.bytes, found.error, found.progress}
    end)
    runner:YieldAndCallback(missing, function() MISSING = {missing.status, missing.error, missing.isNetworkError} end)
  )");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((Global("FOUND").IsNil() || Global("MISSING").IsNil()) && std::chrono::steady_clock::now() < deadline) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(Global("FOUND").IsNil());
  ASSERT_FALSE(Global("MISSING").IsNil());
  EXPECT_TRUE(Eval("return FOUND[1] == true and FOUND[2] == 200 and FOUND[3] == 'hi there' and FOUND[4] == 8"
                   " and FOUND[5] == '' and FOUND[6] == 1").AsBoolean());
  EXPECT_TRUE(Eval("return MISSING[1] == 404 and MISSING[2] ~= '' and MISSING[3] == false").AsBoolean());
  EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace luahost_test

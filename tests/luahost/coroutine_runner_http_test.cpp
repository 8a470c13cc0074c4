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

// A configured request: the method, a header and the body reach the server, the answer's status,
// header and text come back; a time limit ends a request the server sits on; bad method or header
// texts are refused before anything is sent; and a script's request keeps to http(s).
TEST_F(CoroutineRunnerHttpTest, ConfiguredRequests) {
  holdfasts::test::TestHttpServer server;
  server.Routes().Put("/items", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-Seen", req.get_header_value("X-Token"));
    res.set_content(req.method + ":" + req.body, "text/plain");
  });
  server.Routes().Delete("/items", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.method, "text/plain"); });
  server.Routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    res.set_content("late", "text/plain");
  });
  server.Start();
  Lumo()->Init();
  Env().Global().Set("BASE", server.Url());
  Eval(R"(
    local put = HttpRequest.New('put', BASE .. '/items')
    put:SetRequestHeader('X-Token', 'abc')
    put.body = 'payload'
    PUT = put:Send()
    DELETE = HttpRequest.New('DELETE', BASE .. '/items'):Send()
    local slow = HttpRequest.New('GET', BASE .. '/slow')
    slow.timeout = 0.2
    SLOW = slow:Send()
    FILE = HttpRequest.New('GET', 'file:///etc/hostname'):Send()
    BAD_METHOD = pcall(HttpRequest.New, 'GET /x', BASE)
    BAD_HEADER = pcall(function() HttpRequest.New('GET', BASE):SetRequestHeader('X', 'a\r\nInjected: 1') end)
  )");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Eval("return PUT.isDone and DELETE.isDone and SLOW.isDone and FILE.isDone").AsBoolean() &&
         std::chrono::steady_clock::now() < deadline) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(Eval("return PUT.status .. ' ' .. PUT.text .. ' ' .. PUT:GetResponseHeader('x-seen')").AsString(), "201 PUT:payload abc");
  EXPECT_EQ(Eval("return DELETE.text").AsString(), "DELETE");
  EXPECT_TRUE(Eval("return SLOW.isNetworkError and SLOW.text == ''").AsBoolean());
  EXPECT_TRUE(Eval("return FILE.isNetworkError and FILE.text == ''").AsBoolean());
  EXPECT_FALSE(Global("BAD_METHOD").AsBoolean());
  EXPECT_FALSE(Global("BAD_HEADER").AsBoolean());
}

}  // namespace
}  // namespace luahost_test

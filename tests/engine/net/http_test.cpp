// The HTTP facility against a loopback test server: statuses, network errors, keep-alive, POST,
// progress, callbacks, time-outs, redirects and routines.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/core/behaviour.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/net/http.h"
#include "tests/support/loopback.h"
#include "tests/support/test_http_server.h"

namespace nuvo {
namespace {

using holdfasts::test::TestHttpServer;
using namespace std::chrono_literals;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
    });
    server.Routes().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    server.Routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
  }
  void TearDown() override { stop = true; }
  // Declared before the server, so handlers that read it never outlive it.
  std::atomic<bool> stop{false};
  TestHttpServer server;
};

// Each status comes back with its body; 4xx and 5xx carry an error text, none is a network error.
TEST_F(HttpTest, StatusCodesAndBodies) {
  server.Start();
  const struct {
    const char* path;
    long status;
    const char* body;
    const char* error;
  } cases[] = {
      {"/text", 200, "hello", ""},
      {"/missing", 404, "no such file", "HTTP 404 Not Found"},
      {"/broken", 500, "boom", "HTTP 500 Internal Server Error"},
      {"/no-route", 404, "", "HTTP 404 Not Found"},
  };
  for (const auto& c : cases) {
    auto request = Http::Get(server.Url(c.path));
    ASSERT_TRUE(Http::WaitFor(*request, 10s)) << c.path;
    EXPECT_EQ(request->StatusCode(), c.status) << c.path;
    EXPECT_EQ(request->Text(), c.body) << c.path;
    EXPECT_EQ(request->Error(), c.error) << c.path;
    EXPECT_FALSE(request->IsNetworkError()) << c.path;
    EXPECT_EQ(request->Succeeded(), c.status == 200) << c.path;
  }
  auto bytes = Http::GetBundle(server.Url("/text"));
  ASSERT_TRUE(Http::WaitFor(*bytes, 10s));
  EXPECT_EQ(bytes->Kind(), HttpRequestKind::Bundle);
  ASSERT_EQ(bytes->Bytes().size(), 5u);
  EXPECT_EQ(bytes->Bytes()[0], 'h');
  EXPECT_EQ(bytes->TakeBody(), "hello");
  EXPECT_EQ(bytes->ResponseHeader("content-type"), "text/plain");
}

// A closed port gives a network error with status 0 and a text saying the connection failed.
TEST_F(HttpTest, ClosedPortIsANetworkError) {
  const int port = holdfasts::test::FreeLoopbackPort();
  auto request = Http::Get("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(Http::WaitFor(*request, 10s));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->StatusCode(), 0);
  EXPECT_NE(request->Error().find("connect"), std::string::npos) << request->Error();
  EXPECT_FALSE(request->Succeeded());
}

// Sequential requests to one server reuse one kept-alive connection.
TEST_F(HttpTest, KeepAliveReusesOneConnection) {
  server.Start();
  for (int i = 0; i < 20; ++i) {
    auto request = (i % 2) ? Http::Get(server.Url("/text")) : Http::Post(server.Url("/echo"), "x");
    ASSERT_TRUE(Http::WaitFor(*request, 10s));
    ASSERT_EQ(request->StatusCode(), 200);
  }
  EXPECT_EQ(server.RequestCount(), 20u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// POST sends the raw body; without a content type it goes as application/octet-stream, and headers
// given by the caller are sent as they are.
TEST_F(HttpTest, PostSendsTheRawBodyAndHeaders) {
  server.Start();
  const std::string json = R"({"cmd":"version","args":{"platform":"android"}})";
  auto plain = Http::Post(server.Url("/echo"), json);
  auto typed = Http::Post(server.Url("/echo"), json, {.headers = {{"Content-Type", "application/json"}}});
  std::string big(100000, 'b');
  auto large = Http::Post(server.Url("/echo"), big);
  ASSERT_TRUE(Http::WaitFor(*plain, 10s) && Http::WaitFor(*typed, 10s) && Http::WaitFor(*large, 10s));
  EXPECT_EQ(plain->Text(), "application/octet-stream|" + json);
  EXPECT_EQ(typed->Text(), "application/json|" + json);
  EXPECT_EQ(large->Text(), "application/octet-stream|" + big);
}

// The callback runs once, from a pump, never within the call that made the request; a throwing
// callback is logged and does not stop the others.
TEST_F(HttpTest, CallbacksRunOnceFromThePump) {
  server.Start();
  int first = 0;
  int second = 0;
  auto a = Http::Get(server.Url("/text"));
  auto b = Http::Get(server.Url("/missing"));
  a->OnCompleted([&](HttpRequest&) {
    ++first;
    throw std::runtime_error("script failure");
  });
  b->OnCompleted([&](HttpRequest& r) {
    ++second;
    EXPECT_EQ(r.StatusCode(), 404);
  });
  EXPECT_EQ(first + second, 0);
  ASSERT_TRUE(Http::WaitFor(*a, 10s) && Http::WaitFor(*b, 10s));
  for (int i = 0; i < 3; ++i) Http::Pump();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  int late = 0;
  a->OnCompleted([&](HttpRequest&) { ++late; });  // already done: runs at once
  EXPECT_EQ(late, 1);
}

// Progress is 0 while the length is unknown or nothing came, follows the bytes of an announced length,
// and is 1 once done.
TEST_F(HttpTest, ProgressFollowsTheBytes) {
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  const std::string half(50000, 'p');
  auto waitRelease = [&] {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 10s, [&] { return release; });
  };
  // Its own server, declared after what its handlers use.
  TestHttpServer slowServer;
  slowServer.Routes().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(half.size() * 2, "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= half.size() && !waitRelease()) return false;
                               sink.write(half.data(), half.size());
                               return true;
                             });
  });
  slowServer.Routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
      if (offset >= half.size()) {
        if (!waitRelease()) return false;
        sink.done();
        return true;
      }
      sink.write(half.data(), half.size());
      return true;
    });
  });
  slowServer.Start();
  auto sized = Http::Get(slowServer.Url("/sized"));
  // Before the next request is made: starting it moves every transfer along, this one included.
  EXPECT_EQ(sized->Progress(), 0.0f);
  auto chunked = Http::Get(slowServer.Url("/chunked"));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((sized->BytesReceived() < half.size() || chunked->BytesReceived() < half.size()) &&
         std::chrono::steady_clock::now() < deadline)
    Http::Poll(50ms);
  EXPECT_FLOAT_EQ(sized->Progress(), 0.5f);
  EXPECT_EQ(chunked->Progress(), 0.0f);
  EXPECT_FALSE(sized->IsDone());
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(Http::WaitFor(*sized, 10s) && Http::WaitFor(*chunked, 10s));
  EXPECT_EQ(sized->Progress(), 1.0f);
  EXPECT_EQ(sized->BytesReceived(), half.size() * 2);
  EXPECT_EQ(chunked->Text().size(), half.size());
}

// A request's own time limit ends a transfer the server never answers, as a network error; dropping a
// running request removes it from the facility without a callback.
TEST_F(HttpTest, TimeoutsAndDropping) {
  server.Routes().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 300 && !stop; ++i) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  server.Start();
  HttpTimeouts quick;
  quick.total = 300ms;
  auto timed = Http::Get(server.Url("/stall"), {.timeouts = quick});
  bool called = false;
  {
    auto dropped = Http::Get(server.Url("/stall"));
    dropped->OnCompleted([&](HttpRequest&) { called = true; });
    Http::Pump();
  }
  ASSERT_TRUE(Http::WaitFor(*timed, 10s));
  stop = true;
  EXPECT_TRUE(timed->IsNetworkError());
  EXPECT_NE(timed->Error().find("Timeout"), std::string::npos) << timed->Error();
  EXPECT_EQ(Http::ActiveCount(), 0u);
  Http::Pump();
  EXPECT_FALSE(called);
}

// Redirects are followed within http(s); a redirect to a file location is refused.
TEST_F(HttpTest, RedirectsStayOnHttp) {
  server.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
  server.Routes().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/hostname");
  });
  server.Start();
  auto moved = Http::Get(server.Url("/moved"));
  auto toFile = Http::Get(server.Url("/to-file"));
  ASSERT_TRUE(Http::WaitFor(*moved, 10s) && Http::WaitFor(*toFile, 10s));
  EXPECT_EQ(moved->StatusCode(), 200);
  EXPECT_EQ(moved->Text(), "hello");
  EXPECT_TRUE(toFile->IsNetworkError());
  EXPECT_FALSE(toFile->Succeeded());
}

class Waiter : public Behaviour {};

// A step routine waits on a request with co_await and resumes in a later frame with the answer.
TEST_F(HttpTest, RoutineWaitsForARequest) {
  server.Start();
  auto* host = GameObject::Create("waiter")->AddComponent<Waiter>();
  std::string seen;
  auto routine = [&]() -> Routine {
    auto request = Http::Get(server.Url("/text"));
    co_await request;
    seen = std::to_string(request->StatusCode()) + " " + request->Text();
  };
  host->StartRoutine(routine());
  for (int frame = 0; frame < 10000 && seen.empty(); ++frame) {
    FrameLoop::RunFrame();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(seen, "200 hello");
  // Leave the engine empty, as the engine's own tests do.
  SceneManager::Get().Reset();
  RoutineScheduler::Get().StopAll();
  ComponentDispatcher::Get().FlushDestroyed();
}

// The idle end of a capped frame moves transfers along without finishing them: the whole body arrives
// through Advance alone, yet the request is done, and its callback run, only by the next pump.
TEST_F(HttpTest, AdvanceReadsWithoutFinishing) {
  const std::string body(300000, 'b');
  server.Routes().Get("/large", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.Start();
  EXPECT_FALSE(Http::Advance(1ms)) << "nothing in flight";
  auto request = Http::Get(server.Url("/large"));
  int callbacks = 0;
  request->OnCompleted([&](HttpRequest&) { ++callbacks; });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (request->BytesReceived() < body.size() && std::chrono::steady_clock::now() < deadline) Http::Advance(20ms);
  EXPECT_EQ(request->BytesReceived(), body.size());
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(callbacks, 0);
  Http::Pump();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(request->Text(), body);
}

// A chain of requests, each started when the one before has answered, is not held to one request a
// frame: the frame pumps again after its routines while completions keep coming, so at 20 frames a
// second the whole chain of 30 finishes within the first few frames.
TEST_F(HttpTest, CompletionsAreSeenWithinTheFrame) {
  server.Start();
  auto* host = GameObject::Create("chain")->AddComponent<Waiter>();
  int answered = 0;
  std::int64_t lastFrame = -1;
  auto routine = [&]() -> Routine {
    for (int i = 0; i < 30; ++i) {
      auto request = Http::Get(server.Url("/text"));
      co_await request;
      if (request->StatusCode() == 200) ++answered;
    }
    lastFrame = Time::FrameCount();
  };
  const std::int64_t firstFrame = Time::FrameCount();
  host->StartRoutine(routine());
  FrameLoopOptions options;
  options.fps = 20;
  options.maxFrames = 4;
  FrameLoop::Run(options);
  EXPECT_EQ(answered, 30);
  EXPECT_GE(lastFrame, firstFrame);
  EXPECT_LE(lastFrame - firstFrame, 3) << "frames taken by 30 chained requests";
  SceneManager::Get().Reset();
  RoutineScheduler::Get().StopAll();
  ComponentDispatcher::Get().FlushDestroyed();
}

}  // namespace
}  // namespace nuvo

// The web view on the real browser engine, headless: each test starts the engine once and runs its
// cases on one view, so a test pays for one web process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <fstream>

#include "engine/assets/texture2d.h"
#include "engine/render/camera.h"
#include "engine/render/key_input.h"
#include "engine/render/pointer_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/webview/web_engine.h"
#include "tests/support/loopback.h"
#include "tests/support/test_certificates.h"
#include "tests/webview/web_view_fixture.h"

namespace nuvo::testing {
namespace {

bool HasWebProcess(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (name.find("WPE") != std::string::npos) return true;
  return false;
}

bool EngineLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("WPEWebKit") != std::string::npos || line.find("holdfasts-webview") != std::string::npos) return true;
  return false;
}

// A run with no web view loads no engine and starts no web process.
TEST_F(WebViewTest, NoViewNoEngine) {
  GameObject::Create("Canvas")->AddComponent<Canvas>();
  RunFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(WebEngine::IsLoaded());
  EXPECT_FALSE(EngineLibraryMapped());
  EXPECT_FALSE(HasWebProcess(ChildProcessNames()));
}

// Each page's events, in order, on one view: a page, a missing page, a refused port, a server with an
// untrusted certificate, file: addresses inside and outside the data folders, a phone scheme.
TEST_F(WebViewTest, LoadOutcomes) {
  Page("/ok", "<p>ok</p>");
  Page("/missing", "<p>gone</p>", 404);
  server.Start();
  const auto certificates = holdfasts::test::TestCertificates::Generate(data.Path());
  holdfasts::test::TestHttpServer tls(certificates);
  tls.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>x</p>", "text/html"); });
  tls.Start();
  const std::string refused = "http://127.0.0.1:" + std::to_string(holdfasts::test::FreeLoopbackPort()) + "/";
  data.WriteFile("PackagedData/notice.html", "<p>notice</p>");
  const std::string inside = "file://" + (data / "PackagedData/notice.html").string();
  const std::string outside = "file://" + data.WriteFile("outside.html", "<p>secret</p>").string();

  struct Case {
    std::string url;
    std::vector<std::string> lines;  // each line's beginning, in order
  };
  const Case cases[] = {
      {server.Url("/ok"), {"started " + server.Url("/ok"), "finished 200 " + server.Url("/ok")}},
      {server.Url("/missing"), {"started", "finished 404"}},
      {refused, {"started", "error"}},
      {tls.Url("/"), {"started", "error"}},
      {inside, {"started", "finished 0 " + inside}},
      {outside, {"error " + std::to_string(WebView::kErrorRefusedAddress)}},
  };
  WebView* view = MakeView();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    log.lines.clear();
    view->LoadUrl(c.url);
    ASSERT_TRUE(RunUntil([&] { return log.Has("finished") || log.Has("error"); })) << ::testing::PrintToString(log.lines);
    RunFor(std::chrono::milliseconds(50));  // nothing more comes for this load
    ASSERT_EQ(log.lines.size(), c.lines.size()) << ::testing::PrintToString(log.lines);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(log.lines[i].rfind(c.lines[i], 0), 0u) << log.lines[i];
  }
  EXPECT_EQ(tls.RequestCount(), 0u);  // the handshake failed: no request reached it

  // A phone's scheme is ignored with one information line and no event.
  log.lines.clear();
  infos.clear();
  view->LoadUrl("tel:10086");
  RunFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.lines.empty());
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find("tel:"), std::string::npos);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// A page's navigation to the message scheme becomes one message and loads nothing; page script runs
// and its results (or its failure) come back.
TEST_F(WebViewTest, MessagesAndScripts) {
  Page("/send", "<p>sent</p><script>location.href = 'holdfasts://close?x=1&y=%E4%BD%A0&x=2';</script>");
  server.Start();
  WebView* view = MakeView();
  view->LoadUrl(server.Url("/send"));
  ASSERT_TRUE(RunUntil([&] { return !log.messages.empty() && log.Has("finished"); }));
  RunFor(std::chrono::milliseconds(100));
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].path, "close");
  EXPECT_EQ(log.messages[0].scheme, "holdfasts");
  EXPECT_EQ(log.messages[0].args, (std::map<std::string, std::string>{{"x", "2"}, {"y", "你"}}));
  EXPECT_FALSE(log.Has("error"));

  std::vector<WebCallResult> results;
  auto keep = [&](WebCallResult r) { results.push_back(std::move(r)); };
  view->RunScript("6 * 7", keep);
  view->RunScript("document.querySelector('p').textContent", keep);
  view->RunScript("({a: 1})", keep);
  view->RunScript("throw new Error('nope')", keep);
  ASSERT_TRUE(RunUntil([&] { return results.size() == 4; }));
  EXPECT_TRUE(results[0].ok);
  EXPECT_EQ(results[0].value, "42");
  EXPECT_EQ(results[1].value, "sent") << results[1].error;
  EXPECT_EQ(results[2].value, "{\"a\":1}");
  EXPECT_FALSE(results[3].ok);
  EXPECT_NE(results[3].error.find("nope"), std::string::npos) << results[3].error;

  // Another scheme registered by the game is a message too.
  view->AddMessageScheme("mygame");
  view->RunScript("location.href = 'mygame://done?ok=1'", {});
  ASSERT_TRUE(RunUntil([&] { return log.messages.size() == 2; }));
  EXPECT_EQ(log.messages[1].scheme, "mygame");
  EXPECT_THROW(view->AddMessageScheme("https"), std::invalid_argument);
}

// The page is drawn at the view's rectangle over the game; outside it the game's colour shows.
TEST_F(WebViewTest, PageDrawnInItsRectangle) {
  auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
  camera->SetBackgroundColor(Color{0, 0, 1, 1});
  WebView* view = MakeView();
  view->SetRect(40, 20, 80, 40);
  view->LoadHtml("<body style='margin:0;background:#ff0000'></body>", "");
  view->Show();
  auto red = [&] {
    const Texture2D* t = view->GetTexture();
    if (t->Width() != 80 || t->Height() != 40) return false;
    const Color c = t->GetPixel(40, 20);
    return c.r > 0.95f && c.g < 0.05f && c.b < 0.05f && c.a > 0.99f;
  };
  ASSERT_TRUE(RunUntil(red));
  const Bitmap image = Frame();
  auto at = [&](int x, int y) {
    const std::uint8_t* p = image.Pixel(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  EXPECT_EQ(at(80, 40), "255,0,0");   // the middle of the view
  EXPECT_EQ(at(41, 21), "255,0,0");   // inside its top-left corner
  EXPECT_EQ(at(38, 40), "0,0,255");   // left of it
  EXPECT_EQ(at(80, 62), "0,0,255");   // below it
  EXPECT_EQ(at(5, 5), "0,0,255");
  view->Hide();
  EXPECT_TRUE(PixelNear(Frame(), 80, 40, 0, 0, 255));  // hidden: the game shows through
}

// A tap inside the view reaches the page and not the button under it; outside, the button clicks.
// The back key asks the top view to close: it hides unless a listener says no. Other keys reach
// the page and are reported.
TEST_F(WebViewTest, PointerAndKeys) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* object = GameObject::Create("Button", canvas);
  auto* rt = object->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  object->AddComponent<Image>();
  int clicks = 0;
  object->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });

  Page("/tap", "<body style='margin:0;height:100vh' "
               "onclick=\"location.href='holdfasts://tap?x='+event.clientX+'&y='+event.clientY\" "
               "onkeydown=\"location.href='holdfasts://key?code='+event.keyCode\"></body>");
  server.Start();
  WebView* view = MakeView();
  view->SetRect(0, 0, 80, 90);
  view->LoadUrl(server.Url("/tap"));
  view->Show();
  ASSERT_TRUE(RunUntil([&] { return log.Has("finished") && view->FramesReceived() > 0; }));

  auto tap = [](float x, float y) {
    PointerInput::Push(PointerAction{PointerAction::Kind::Down, x, y});
    FrameLoop::RunFrame();
    PointerInput::Push(PointerAction{PointerAction::Kind::Up, x, y});
    FrameLoop::RunFrame();
  };
  tap(30, 40);
  ASSERT_TRUE(RunUntil([&] { return !log.messages.empty(); }));
  EXPECT_EQ(log.messages[0].path, "tap");
  EXPECT_EQ(log.messages[0].args["x"], "30");
  EXPECT_EQ(log.messages[0].args["y"], "40");
  EXPECT_EQ(clicks, 0);
  tap(120, 40);
  EXPECT_EQ(clicks, 1);

  KeyInput::Push(KeyAction{65, true});
  KeyInput::Push(KeyAction{65, false});
  ASSERT_TRUE(RunUntil([&] { return log.messages.size() == 2; }));
  EXPECT_EQ(log.messages[1].args["code"], "65");
  EXPECT_TRUE(log.Has("key 65"));

  int asked = 0;
  const int no = view->onShouldClose.AddListener([&](WebView* v) {
    ++asked;
    EXPECT_EQ(v, view);
    return false;
  });
  KeyInput::Push(KeyAction{KeyInput::kBack, true});
  FrameLoop::RunFrame();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(view->IsShown());
  view->onShouldClose.RemoveListener(no);
  view->onShouldClose.AddListener([&](WebView*) { return ++asked, true; });
  KeyInput::Push(KeyAction{KeyInput::kBack, true});
  FrameLoop::RunFrame();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(view->IsShown());
  // Hidden, the view takes no pointer: the button under it clicks.
  tap(30, 40);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

// A web content process that ends is one error line; the next load starts a new one and works.
// A turn of the screen is reported to every view.
TEST_F(WebViewTest, ProcessEndsAndOrientation) {
  Page("/a", "<p>a</p>");
  Page("/b", "<p>b</p>");
  server.Start();
  WebView* view = MakeView();
  WebView* other = MakeView("Other");
  view->LoadUrl(server.Url("/a"));
  ASSERT_TRUE(RunUntil([&] { return log.Has("finished 200"); }));
  view->TerminateWebProcess();
  ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
  RunFor(std::chrono::milliseconds(100));
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("web content process"), std::string::npos) << errors[0];
  log.lines.clear();
  view->LoadUrl(server.Url("/b"));
  ASSERT_TRUE(RunUntil([&] { return log.Has("finished 200 " + server.Url("/b")); })) << ::testing::PrintToString(log.lines);

  std::vector<std::pair<WebView*, DisplayOrientation>> turns;
  for (WebView* v : {view, other})
    v->onOrientationChanged.AddListener([&](WebView* w, DisplayOrientation o) { turns.emplace_back(w, o); });
  FrameLoop::RunFrame();
  EXPECT_TRUE(turns.empty());
  Screen::SetSize(kHeight, kWidth);
  FrameLoop::RunFrame();
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[0].second, DisplayOrientation::Portrait);
  EXPECT_EQ(turns[1].first, other);
  Screen::SetSize(kHeight + 10, kWidth);  // still portrait: nothing
  FrameLoop::RunFrame();
  EXPECT_EQ(turns.size(), 2u);
}

// A server that takes the connection and never answers holds no frame up; Stop ends the load quietly.
TEST_F(WebViewTest, HangingServerHoldsNoFrame) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // the kernel completes the handshake; nobody reads the request
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  WebView* view = MakeView();
  view->LoadUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  ASSERT_TRUE(RunUntil([&] { return log.Has("started"); }));
  auto longest = std::chrono::steady_clock::duration::zero();
  for (int i = 0; i < 100; ++i) {
    const auto start = std::chrono::steady_clock::now();
    FrameLoop::RunFrame();
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
  }
  // Far above a frame's work, far below any network time-out: a frame that waited on the server would show.
  EXPECT_LT(longest, std::chrono::seconds(1));
  view->Stop();
  RunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(log.lines, std::vector<std::string>{log.lines.front()}) << ::testing::PrintToString(log.lines);
  close(listener);
}

// When a process that showed a page ends, its web processes end with it.
TEST_F(WebViewTest, WebProcessesEndWithTheHost) {
  if (WebEngine::IsLoaded()) GTEST_SKIP() << "needs a process that has not started the engine (run it alone)";
  Renderer::Stop();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WebView* view = GameObject::Create("Web")->AddComponent<WebView>();
    bool finished = false;
    view->onPageFinished.AddListener([&](WebView*, int, std::string) { finished = true; });
    view->LoadHtml("<p>bye</p>", "");
    RunUntil([&] { return finished; });
    std::exit(finished && HasWebProcess(ChildProcessNames()) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child showed no page in a web process";
  // Orphans come back to this process (a subreaper): none may stay.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (HasWebProcess(ChildProcessNames()) && std::chrono::steady_clock::now() < end) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    usleep(20000);
  }
  EXPECT_FALSE(HasWebProcess(ChildProcessNames())) << ::testing::PrintToString(ChildProcessNames());
}

}  // namespace
}  // namespace nuvo::testing

#pragma once
// Shared fixture of the web view's tests: the pixel tests' headless renderer and clean scene, a loopback HTTP
// server with the test's pages, the frames run until something happened, every event of a view
// written down in order, and the processes this test process started.

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/screen.h"
#include "engine/webview/web_view.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace nuvo::testing {

// The view's events as lines: "started URL", "finished 200 URL", "error CODE", "message PATH".
struct EventLog {
  std::vector<std::string> lines;
  std::vector<WebMessage> messages;

  void Watch(WebView& view) {
    view.onPageStarted.AddListener([this](WebView*, std::string url) { lines.push_back("started " + url); });
    view.onPageFinished.AddListener(
        [this](WebView*, int status, std::string url) { lines.push_back("finished " + std::to_string(status) + " " + url); });
    view.onPageErrReceived.AddListener(
        [this](WebView*, int code, std::string) { lines.push_back("error " + std::to_string(code)); });
    view.onMessageReceived.AddListener([this](WebView*, WebMessage m) {
      lines.push_back("message " + m.path);
      messages.push_back(m);
    });
    view.onKeyCodeReceived.AddListener([this](WebView*, int code) { lines.push_back("key " + std::to_string(code)); });
  }
  bool Has(const std::string& prefix) const {
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// The processes whose parent is this process, by their command names.
inline std::vector<std::string> ChildProcessNames() {
  std::vector<std::string> names;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, ppid;
    if (!(stat >> pid >> comm >> state >> ppid)) continue;
    if (ppid == self && state != "Z") names.push_back(comm);
  }
  return names;
}

class WebViewTest : public RenderTest {
 protected:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 90;

  void SetUp() override {
    // Processes the engine's processes leave behind come back to this one, where the test sees them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    RenderTest::SetUp();
    Screen::SetSize(kWidth, kHeight);
    infoReceiver_ = Log::AddReceiver([this](const std::string& text, const std::string&, LogType type) {
      if (type == LogType::Log) infos.push_back(text);
    });
    Application::SetPackagedDataPath((data / "PackagedData").string());
    Application::SetWritableDataPath((data / "PersistentData").string());
    std::filesystem::create_directories(data / "PackagedData");
    std::filesystem::create_directories(data / "PersistentData");
  }
  void TearDown() override {
    server.Stop();
    Log::RemoveReceiver(infoReceiver_);
    RenderTest::TearDown();
  }

  // A page the server answers with `html` (status 200 unless told).
  void Page(const std::string& path, std::string html, int status = 200) {
    server.Routes().Get(path, [html, status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(html, "text/html; charset=utf-8");
    });
  }

  // A web view on a new object, its events written to `log`.
  WebView* MakeView(const char* name = "Web") {
    WebView* view = GameObject::Create(name)->AddComponent<WebView>();
    log.Watch(*view);
    return view;
  }

  // Runs frames until `done` holds; false after `timeout`.
  static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      FrameLoop::RunFrame();
      usleep(1000);
    }
    return true;
  }
  // Runs frames for a while (to see that nothing more comes).
  static void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }

  holdfasts::test::TempDir data;
  holdfasts::test::TestHttpServer server;
  EventLog log;
  std::vector<std::string> infos;

 private:
  int infoReceiver_ = 0;
};

}  // namespace nuvo::testing

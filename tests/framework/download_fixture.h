#pragma once
// Shared by the download tests: a clean engine with a fixed frame step, a writable data folder in a
// temporary folder, a loopback server owned by the test, and running frames until something happened.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace holdfasts_downloads_test {

class DownloadTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    context.paths.writable = data.Path().string();
  }

  // Every answer closes its connection, so stopping the server at the end of a test does not wait
  // for the client's idle kept-alive connection to time out.
  static void CloseAfterEachAnswer(holdfasts::test::TestHttpServer& server) {
    server.Routes().set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
  }

  // Runs frames until `done` holds or ten seconds of wall time pass; returns `done()`.
  bool RunFramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      nuvo::FrameLoop::RunFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) nuvo::FrameLoop::RunFrame();
  }

  // The writable bundle folder.
  std::filesystem::path Bundles() const { return data.Path() / "AssetBundles"; }

  std::vector<std::string> Infos() const { return TextsOf(nuvo::LogType::Log); }
  std::vector<std::string> Errors() const { return TextsOf(nuvo::LogType::Error); }
  bool Logged(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second == text; });
  }

  // Every file under `folder`, as paths relative to it.
  static std::vector<std::string> FilesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }

  holdfasts::test::TempDir data{"downloads"};

 private:
  std::vector<std::string> TextsOf(nuvo::LogType type) const {
    std::vector<std::string> out;
    for (const auto& [t, text] : lines)
      if (t == type) out.push_back(text);
    return out;
  }
};

}  // namespace holdfasts_downloads_test

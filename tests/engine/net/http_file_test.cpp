// GET streamed to a file: the target changes only when a transfer succeeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "engine/net/http.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace nuvo {
namespace {

using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;
using holdfasts::test::TestHttpServer;
using namespace std::chrono_literals;

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HttpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Routes().Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(payload, "application/octet-stream");
    });
    server.Routes().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "application/octet-stream");
    });
    server.Routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    // Announces 200000 bytes, sends half, then breaks the connection.
    server.Routes().Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(200000, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(payload.data(), 100000);
                                 return true;
                               });
    });
    // Sends half, then waits until the test lets it go.
    server.Routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(200000, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) {
                                   while (!release) std::this_thread::sleep_for(5ms);
                                   return false;
                                 }
                                 sink.write(payload.data(), 100000);
                                 return true;
                               });
    });
    server.Start();
    target = dir / "AssetBundles" / "ui" / "main.assetbundle";
  }
  void TearDown() override { release = true; }

  TempDir dir;
  std::string payload = std::string(150000, 'x') + std::string(50000, 'y');
  std::filesystem::path target;
  std::atomic<bool> release{false};
  // Last, so it stops before what its handlers use goes away.
  TestHttpServer server;
};

// A successful transfer creates missing folders, writes the whole body and leaves only the target.
TEST_F(HttpFileTest, SuccessPutsTheFileInPlace) {
  auto request = Http::GetFile(server.Url("/file"), target);
  ASSERT_TRUE(Http::WaitFor(*request, 10s));
  EXPECT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->TargetPath(), target);
  EXPECT_EQ(request->BytesReceived(), payload.size());
  EXPECT_TRUE(request->Text().empty());
  EXPECT_EQ(ReadFileText(target), payload);
  EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"main.assetbundle"});

  auto empty = Http::GetFile(server.Url("/empty"), target);
  ASSERT_TRUE(Http::WaitFor(*empty, 10s));
  EXPECT_TRUE(empty->Succeeded()) << empty->Error();
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// An error status, a broken transfer and an unreachable server leave the earlier file untouched and no
// temporary file behind; an error status keeps its body as text.
TEST_F(HttpFileTest, FailureLeavesTheEarlierFile) {
  std::filesystem::create_directories(target.parent_path());
  { std::ofstream(target) << "earlier"; }
  const struct {
    std::string url;
    long status;
    bool networkError;
  } cases[] = {
      {server.Url("/gone"), 404, false},
      {server.Url("/cut"), 200, true},
      {"http://127.0.0.1:" + std::to_string(holdfasts::test::FreeLoopbackPort()) + "/file", 0, true},
  };
  for (const auto& c : cases) {
    auto request = Http::GetFile(c.url, target);
    ASSERT_TRUE(Http::WaitFor(*request, 10s)) << c.url;
    EXPECT_FALSE(request->Succeeded()) << c.url;
    EXPECT_EQ(request->StatusCode(), c.status) << c.url;
    EXPECT_EQ(request->IsNetworkError(), c.networkError) << c.url;
    EXPECT_FALSE(request->Error().empty()) << c.url;
    EXPECT_EQ(ReadFileText(target), "earlier") << c.url;
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"main.assetbundle"}) << c.url;
    if (c.status == 404) {
      EXPECT_EQ(request->Text(), "not here");
    }
  }
}

// Dropping a request in the middle of its transfer removes its partial file; the target never appears.
TEST_F(HttpFileTest, DroppingRemovesThePartialFile) {
  {
    auto request = Http::GetFile(server.Url("/slow"), target);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (request->BytesReceived() < 100000 && std::chrono::steady_clock::now() < deadline) Http::Poll(50ms);
    ASSERT_EQ(request->BytesReceived(), 100000u);
    EXPECT_EQ(Entries(target.parent_path()).size(), 1u);  // the temporary file
    EXPECT_FLOAT_EQ(request->Progress(), 0.5f);
  }
  EXPECT_TRUE(Entries(target.parent_path()).empty());
  EXPECT_EQ(Http::ActiveCount(), 0u);
}

// A target whose folder cannot be made fails as a (local) network error and reports the path.
TEST_F(HttpFileTest, UnwritableTargetFails) {
  const auto blocker = dir.WriteFile("blocker", "a file where a folder should be");
  auto request = Http::GetFile(server.Url("/file"), blocker / "sub" / "x.bin");
  ASSERT_TRUE(Http::WaitFor(*request, 10s));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->Error().find("blocker"), std::string::npos) << request->Error();
  EXPECT_FALSE(request->Succeeded());
}

}  // namespace
}  // namespace nuvo

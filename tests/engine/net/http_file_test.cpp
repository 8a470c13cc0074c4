// GET streamed to a file: the target changes only when a transfer succeeded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>

#include "engine/net/http.h"
#include "tests/support/loopback.h"
#include "tests/support/small_file_system.h"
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
    // The payload with range support; the Range header of each request is recorded.
    server.Routes().Get("/ranged", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        ranges.push_back(req.get_header_value("Range"));
      }
      res.set_content(payload, "application/octet-stream");
    });
    // The payload whole, whatever range was asked for (no length, so no range support).
    server.Routes().Get("/whole", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 200;
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) sink.write(payload.data(), payload.size());
        sink.done();
        return true;
      });
    });
    // A few bytes every 100 ms until the test lets it go (or 5 s pass).
    server.Routes().Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (release || offset > 800) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(100ms);
        sink.write("0123456789abcdef", 16);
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
  std::mutex mutex;
  std::vector<std::string> ranges;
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

// md5sum of the payload (150000 "x" then 50000 "y").
constexpr const char* kPayloadMd5 = "4eb9dce7ccade0bcbfe244c5849e96bf";

// The digest comes with the file, computed as it streamed; a status outside the committed ones
// (the downloader asks for exactly 200) leaves the earlier file in place.
TEST_F(HttpFileTest, DigestAndCommittedStatuses) {
  auto request = Http::GetFile(server.Url("/file"), target, {.commitStatuses = {200}});
  ASSERT_TRUE(Http::WaitFor(*request, 10s));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->BodyMd5(), kPayloadMd5);

  server.Routes().Get("/partial-content", [](const httplib::Request&, httplib::Response& res) {
    res.status = 203;
    res.set_content("not the file", "text/plain");
  });
  auto other = Http::GetFile(server.Url("/partial-content"), target, {.commitStatuses = {200}});
  ASSERT_TRUE(Http::WaitFor(*other, 10s));
  EXPECT_EQ(other->StatusCode(), 203);
  EXPECT_EQ(ReadFileText(target), payload) << "a 203 answer must not replace the file";
  EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"main.assetbundle"});
}

// A resumed file: a held prefix is continued with a range request; a server that answers the whole
// file starts it over; a broken transfer keeps what came; a file already whole gets 416 and its digest.
TEST_F(HttpFileTest, ResumeContinuesWithARange) {
  std::filesystem::create_directories(target.parent_path());
  { std::ofstream(target, std::ios::binary) << payload.substr(0, 120000); }
  auto resumed = Http::ResumeFile(server.Url("/ranged"), target);
  ASSERT_TRUE(Http::WaitFor(*resumed, 10s));
  ASSERT_TRUE(resumed->Succeeded()) << resumed->Error();
  EXPECT_EQ(resumed->StatusCode(), 206);
  EXPECT_EQ(resumed->ResumedFrom(), 120000u);
  EXPECT_EQ(resumed->BytesReceived(), 80000u);
  EXPECT_EQ(resumed->BodyMd5(), kPayloadMd5);
  EXPECT_EQ(ReadFileText(target), payload);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(ranges, std::vector<std::string>{"bytes=120000-"});
  }

  auto whole = Http::ResumeFile(server.Url("/ranged"), target);
  ASSERT_TRUE(Http::WaitFor(*whole, 10s));
  EXPECT_EQ(whole->StatusCode(), 416);
  EXPECT_EQ(whole->BodyMd5(), kPayloadMd5);
  EXPECT_EQ(ReadFileText(target), payload);

  { std::ofstream(target, std::ios::binary | std::ios::trunc) << "WRONG PREFIX"; }
  auto restarted = Http::ResumeFile(server.Url("/whole"), target);
  ASSERT_TRUE(Http::WaitFor(*restarted, 10s));
  ASSERT_TRUE(restarted->Succeeded()) << restarted->Error();
  EXPECT_EQ(restarted->StatusCode(), 200);
  EXPECT_EQ(restarted->ResumedFrom(), 0u);
  EXPECT_EQ(restarted->BodyMd5(), kPayloadMd5);
  EXPECT_EQ(ReadFileText(target), payload);

  std::filesystem::remove(target);
  auto cut = Http::ResumeFile(server.Url("/cut"), target);
  ASSERT_TRUE(Http::WaitFor(*cut, 10s));
  EXPECT_TRUE(cut->IsNetworkError());
  EXPECT_EQ(std::filesystem::file_size(target), 100000u) << "what came stays for the next attempt";
  EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"main.assetbundle"});
}

// The body cap: an announced length over it fails before the body is read, a stream without a
// length fails once it passes the cap; an earlier file stays.
TEST_F(HttpFileTest, BodyCapFailsAsANetworkError) {
  std::filesystem::create_directories(target.parent_path());
  { std::ofstream(target) << "earlier"; }
  for (const std::string path : {"/file", "/whole"}) {
    auto file = Http::GetFile(server.Url(path), target, {.maxBodyBytes = 1000});
    ASSERT_TRUE(Http::WaitFor(*file, 10s)) << path;
    EXPECT_TRUE(file->IsNetworkError()) << path;
    EXPECT_TRUE(file->IsTooLarge()) << path;
    EXPECT_EQ(file->Error(), "Answer larger than 1000 bytes") << path;
    EXPECT_LE(file->BytesReceived(), 1000u) << path;
    EXPECT_EQ(ReadFileText(target), "earlier") << path;

    auto text = Http::Get(server.Url(path), {.maxBodyBytes = 199999});
    ASSERT_TRUE(Http::WaitFor(*text, 10s)) << path;
    EXPECT_TRUE(text->IsTooLarge()) << path;
    EXPECT_LE(text->Text().size(), 199999u) << path;
  }
  auto exact = Http::Get(server.Url("/file"), {.maxBodyBytes = 200000});
  ASSERT_TRUE(Http::WaitFor(*exact, 10s));
  EXPECT_TRUE(exact->Succeeded()) << exact->Error();
}

// The low-speed limit ends a transfer that trickles.
TEST_F(HttpFileTest, LowSpeedLimitEndsATrickle) {
  HttpTimeouts slow;
  slow.lowSpeedBytesPerSecond = 1024;
  slow.lowSpeedTime = 1s;
  auto request = Http::GetFile(server.Url("/trickle"), target, {.timeouts = slow});
  ASSERT_TRUE(Http::WaitFor(*request, 10s));
  release = true;
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->Error().find("Timeout"), std::string::npos) << request->Error();
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A full disk and a read-only folder are storage faults, told apart from the network's.
TEST_F(HttpFileTest, StorageFaultsAreToldApart) {
  holdfasts::test::SmallFileSystem full(64 * 1024);
  holdfasts::test::SmallFileSystem readOnly(64 * 1024, true);
  if (!full.Mounted()) GTEST_SKIP() << full.Reason();
  const struct {
    std::filesystem::path target;
    bool resume;
    StorageFault fault;
  } cases[] = {
      {full / "big.bin", false, StorageFault::NoSpace},
      {full / "big.part", true, StorageFault::NoSpace},
      {readOnly / "x.bin", false, StorageFault::Denied},
      {readOnly / "x.part", true, StorageFault::Denied},
  };
  for (const auto& c : cases) {
    auto request = c.resume ? Http::ResumeFile(server.Url("/file"), c.target) : Http::GetFile(server.Url("/file"), c.target);
    ASSERT_TRUE(Http::WaitFor(*request, 10s)) << c.target;
    EXPECT_TRUE(request->IsNetworkError()) << c.target;
    EXPECT_EQ(request->WriteFault(), c.fault) << c.target << ": " << request->Error();
  }
  auto fine = Http::GetFile(server.Url("/file"), target);
  ASSERT_TRUE(Http::WaitFor(*fine, 10s));
  EXPECT_EQ(fine->WriteFault(), StorageFault::None);
}

}  // namespace
}  // namespace nuvo

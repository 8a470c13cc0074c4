// Staged downloads and the prefetch of the download manager against a loopback server: digests checked
// as the files stream, cut transfers continued by range, wrong or endless answers removed, and files
// fetched ahead over a bounded number of transfers.
#include <atomic>
#include <map>
#include <mutex>
#include <random>

#include <zstd.h>

#include "engine/io/md5_stream.h"
#include "framework/www_manager.h"
#include "tests/framework/download_fixture.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;
using namespace std::chrono_literals;

std::string Md5(const std::string& text) {
  nuvo::Md5Stream md5;
  md5.Update(text);
  return md5.HexDigest();
}

class StagedDownloadTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    for (int i = 0; i < 8; ++i) files["f" + std::to_string(i)] = std::string(20000 + i, static_cast<char>('a' + i));
    // Every file, 20 ms late, with the number of answers in flight and each request's range recorded.
    server.Routes().Get(R"(/cdn/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      const int now = ++inFlight;
      for (int seen = maxInFlight; now > seen && !maxInFlight.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(20ms);
      {
        std::lock_guard lock(mutex);
        ++requests[name];
        ranges[name] = req.get_header_value("Range");
      }
      --inFlight;
      if (name == "cutonce" && requests[name] == 1) {
        // Half, then a broken connection.
        res.set_content_provider(40000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;
          const std::string half(20000, 'c');
          sink.write(half.data(), half.size());
          return true;
        });
        return;
      }
      auto it = files.find(name);
      if (it == files.end()) {
        res.status = 404;
        res.set_content("no such file", "text/plain");
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    files["cutonce"] = std::string(40000, 'c');
    files["wrong"] = std::string(30000, 'w');
    CloseAfterEachAnswer(server);
    server.Start();
  }

  StagedFile File(const std::string& name, const std::string& md5 = {}) {
    return {server.Url("/cdn/" + name), data / "AssetBundles" / ".staging" / name,
            md5.empty() ? Md5(files[name]) : md5, 0};
  }
  int Requests(const std::string& name) {
    std::lock_guard lock(mutex);
    return requests[name];
  }
  std::shared_ptr<StagedDownload> Finish(const StagedFile& file) {
    auto download = WWWManager::Instance()->StageDownload(file);
    EXPECT_TRUE(RunFramesUntil([&] { return download->IsDone(); })) << file.url;
    return download;
  }

  std::map<std::string, std::string> files;
  std::atomic<int> inFlight{0};
  std::atomic<int> maxInFlight{0};
  std::mutex mutex;
  std::map<std::string, int> requests;
  std::map<std::string, std::string> ranges;
  holdfasts::test::TestHttpServer server;
};

// Files fetched ahead run at most `concurrency` at a time; taking each in order finds it staged
// and verified, with one request per file.
TEST_F(StagedDownloadTest, PrefetchRunsAheadWithinItsConcurrency) {
  std::vector<StagedFile> list;
  for (int i = 1; i < 8; ++i) list.push_back(File("f" + std::to_string(i)));
  WWWManager* manager = WWWManager::Instance();
  auto first = manager->StageDownload(File("f0"));
  manager->Prefetch(list, 3);
  ASSERT_TRUE(RunFramesUntil([&] { return first->IsDone(); }));
  EXPECT_TRUE(first->Verified()) << first->Error();
  for (const StagedFile& file : list) {
    auto download = Finish(file);
    EXPECT_TRUE(download->Verified()) << download->Error();
    EXPECT_EQ(ReadFileText(file.staged), files[file.staged.filename().string()]);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Requests("f" + std::to_string(i)), 1) << i;
  EXPECT_EQ(maxInFlight.load(), 3);
}

// A staged path listed twice (one content under two names) is fetched ahead once, never twice at the
// same time into the same file.
TEST_F(StagedDownloadTest, PrefetchFetchesAStagedPathOnce) {
  std::vector<StagedFile> list;
  for (int i = 1; i < 8; ++i) list.push_back(File("f" + std::to_string(i)));
  list.insert(list.begin() + 2, File("f2"));
  WWWManager::Instance()->Prefetch(list, 1);
  ASSERT_TRUE(RunFramesUntil([&] { return Requests("f7") == 1; }));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(Requests("f" + std::to_string(i)), 1) << i;
  auto download = Finish(File("f2"));
  EXPECT_TRUE(download->Verified()) << download->Error();
}

// A transfer cut off keeps its bytes; the next attempt asks for the rest with a range and is
// verified over the whole file.
TEST_F(StagedDownloadTest, CutTransferResumesByRange) {
  const StagedFile file = File("cutonce");
  auto cut = Finish(file);
  EXPECT_FALSE(cut->Verified());
  EXPECT_EQ(std::filesystem::file_size(file.staged), 20000u);
  auto resumed = Finish(file);
  EXPECT_TRUE(resumed->Verified()) << resumed->Error();
  EXPECT_EQ(resumed->StatusCode(), 206);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(ranges["cutonce"], "bytes=20000-");
  }
  EXPECT_EQ(ReadFileText(file.staged), files["cutonce"]);
}

// Wrong bytes of the right length, an answer over the cap and a missing file fail; the first two
// leave nothing staged to be continued.
TEST_F(StagedDownloadTest, WrongOrOversizedAnswersAreRemoved) {
  auto wrong = Finish(File("wrong", std::string(32, '0')));
  EXPECT_FALSE(wrong->Verified());
  EXPECT_NE(wrong->Error().find("differs from the listed"), std::string::npos) << wrong->Error();
  EXPECT_FALSE(std::filesystem::exists(wrong->File().staged));

  StagedFile capped = File("f1");
  capped.maxBytes = 1000;
  auto large = Finish(capped);
  EXPECT_FALSE(large->Verified());
  EXPECT_FALSE(std::filesystem::exists(capped.staged));

  auto missing = Finish(File("absent", std::string(32, '0')));
  EXPECT_FALSE(missing->Verified());
  EXPECT_EQ(missing->StatusCode(), 404);
  EXPECT_EQ(missing->WriteFault(), nuvo::StorageFault::None);
}

// The installed file a delta was made from, cut short after the delta was asked for and before it is
// applied: the delta is refused and the plain file fetched instead, as for a delta that decodes to
// other bytes.
TEST_F(StagedDownloadTest, DeltaOnAReferenceCutShortFallsBackToThePlainFile) {
  // Bytes that do not compress on their own: the delta can only be made of references back.
  std::string installed(200000, '\0');
  std::mt19937 random(5);
  for (char& c : installed) c = static_cast<char>(random());
  std::string wanted = installed;
  wanted.replace(1000, 5, "fresh");
  files["fresh"] = wanted;
  std::string delta(ZSTD_compressBound(wanted.size()), '\0');
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_refPrefix(context, installed.data(), installed.size());
  delta.resize(ZSTD_compress2(context, delta.data(), delta.size(), wanted.data(), wanted.size()));
  ZSTD_freeCCtx(context);
  files["freshdelta"] = delta;
  data.WriteFile("installed", installed);

  StagedFile file = File("fresh");
  file.deltaUrl = server.Url("/cdn/freshdelta");
  file.deltaReference = data / "installed";
  file.deltaBytes = delta.size();
  auto download = WWWManager::Instance()->StageDownload(file);
  // The server answers 20 ms late: the delta is applied after this.
  std::filesystem::resize_file(file.deltaReference, installed.size() / 2);
  ASSERT_TRUE(RunFramesUntil([&] { return download->IsDone(); }));
  EXPECT_TRUE(download->Verified()) << download->Error();
  EXPECT_EQ(ReadFileText(file.staged), wanted);
  EXPECT_EQ(Requests("freshdelta"), 1);
  EXPECT_EQ(Requests("fresh"), 1);
}

}  // namespace
}  // namespace Zel_Framework

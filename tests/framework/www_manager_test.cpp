// The download manager against a loopback server: foreground and background requests, the file they
// store, their failures, progress and the bundle request.
#include <atomic>
#include <memory>
#include <optional>

#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/game_object.h"
#include "engine/net/http.h"
#include "framework/www_manager.h"
#include "tests/framework/download_fixture.h"
#include "tests/support/temp_dir.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;
using namespace std::chrono_literals;

// Calls Download from inside its first frame tick and records the frames of the call and callback.
class DownloadCaller : public nuvo::Behaviour {
 public:
  void Update() override {
    if (!url.empty() && callFrame < 0) {
      callFrame = nuvo::Time::FrameCount();
      WWWManager::Instance()->Download(url, [this](nuvo::HttpRequest* r) {
        callbackFrame = nuvo::Time::FrameCount();
        text = r != nullptr ? std::optional<std::string>(r->Text()) : std::nullopt;
      });
    }
  }
  std::string url;
  std::int64_t callFrame = -1;
  std::int64_t callbackFrame = -1;
  std::optional<std::string> text;
};

class WWWManagerTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    server.Routes().Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(payload, "application/octet-stream");
    });
    server.Routes().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server.Routes().Get("/nothing", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Announces 200000 bytes, sends half, then breaks the connection.
    server.Routes().Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(200000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write(payload.data(), 100000);
        return true;
      });
    });
    // Send a quarter of 200000 bytes, then wait until the test releases them.
    for (int i = 0; i < 3; ++i) {
      server.Routes().Get("/hold/" + std::to_string(i), [this, i](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(200000, "application/octet-stream",
                                 [this, i](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset == 0) {
                                     sink.write(payload.data(), 50000);
                                     return true;
                                   }
                                   while (!release[i]) std::this_thread::sleep_for(2ms);
                                   sink.write(payload.data() + offset, 200000 - offset);
                                   return true;
                                 });
      });
    }
    server.Routes().Get("/bundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(bundleBytes, "application/octet-stream");
    });
    CloseAfterEachAnswer(server);
    server.Start();
  }
  void TearDown() override {
    for (auto& r : release) r = true;
    DownloadTest::TearDown();
  }

  // Starts a background download and returns where its outcome will be recorded.
  std::shared_ptr<std::vector<DownloadStatus>> Background(const std::string& route, const std::string& path) {
    auto outcomes = std::make_shared<std::vector<DownloadStatus>>();
    WWWManager::Instance()->BackgroupDownload(server.Url(route), path,
                                              [outcomes](DownloadStatus s) { outcomes->push_back(s); });
    return outcomes;
  }

  std::string payload = std::string(150000, 'x') + std::string(50000, 'y');
  std::string bundleBytes;
  std::atomic<bool> release[3] = {false, false, false};
  // Last, so it stops before what its handlers use goes away.
  holdfasts::test::TestHttpServer server;
};

// The manager is one component on "_WWWManager", kept across scene loads.
TEST_F(WWWManagerTest, InstanceIsOneSurvivingObject) {
  WWWManager* manager = WWWManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetGameObject()->Name(), "_WWWManager");
  EXPECT_EQ(manager->GetGameObject()->GetScene(), &nuvo::SceneManager::Get().PersistentScene());
  EXPECT_EQ(WWWManager::Instance(), manager);
}

// A background download into a missing nested folder creates it and stores the whole body, leaving
// no temporary file; a missing callback changes nothing about the stored file.
TEST_F(WWWManagerTest, BackgroundStoresFileInNewFolder) {
  auto outcomes = Background("/file", "AssetBundles/ui/main.assetbundle");
  WWWManager::Instance()->BackgroupDownload(server.Url("/file"), "AssetBundles/nocallback.assetbundle", nullptr);
  ASSERT_TRUE(RunFramesUntil([&] { return !outcomes->empty() && nuvo::Http::ActiveCount() == 0; }));
  RunFrames(2);
  EXPECT_EQ(*outcomes, std::vector<DownloadStatus>{DownloadStatus::Done});
  EXPECT_EQ(ReadFileText(Bundles() / "ui" / "main.assetbundle"), payload);
  EXPECT_EQ(ReadFileText(Bundles() / "nocallback.assetbundle"), payload);
  EXPECT_EQ(FilesUnder(Bundles()), (std::vector<std::string>{"nocallback.assetbundle", "ui/main.assetbundle"}));
}

// 404: the error text, the URL and the status as three information lines, Failed, and no file.
TEST_F(WWWManagerTest, NotFoundLogsThreeLinesAndWritesNothing) {
  auto outcomes = Background("/gone", "AssetBundles/gone.assetbundle");
  ASSERT_TRUE(RunFramesUntil([&] { return !outcomes->empty(); }));
  EXPECT_EQ(*outcomes, std::vector<DownloadStatus>{DownloadStatus::Failed});
  const std::vector<std::string> infos = Infos();
  ASSERT_GE(infos.size(), 3u);
  const std::vector<std::string> last(infos.end() - 3, infos.end());
  EXPECT_NE(last[0].find("404"), std::string::npos) << last[0];
  EXPECT_EQ(last[1], "download url = " + server.Url("/gone"));
  EXPECT_EQ(last[2], "response code : 404");
  EXPECT_TRUE(FilesUnder(data.Path()).empty());
}

// Failed transfers (an error status, a 2xx other than 200, a broken connection) leave an earlier
// file of that name as it was, and no temporary file behind.
TEST_F(WWWManagerTest, FailedTransferKeepsEarlierFile) {
  data.WriteFile("AssetBundles/keep.assetbundle", "old");
  for (const std::string route : {"/gone", "/nothing", "/cut"}) {
    auto outcomes = Background(route, "AssetBundles/keep.assetbundle");
    ASSERT_TRUE(RunFramesUntil([&] { return !outcomes->empty(); })) << route;
    EXPECT_EQ(*outcomes, std::vector<DownloadStatus>{DownloadStatus::Failed}) << route;
    EXPECT_EQ(ReadFileText(Bundles() / "keep.assetbundle"), "old") << route;
    EXPECT_EQ(FilesUnder(Bundles()), std::vector<std::string>{"keep.assetbundle"}) << route;
  }
  EXPECT_TRUE(Logged("response code : 204"));
}

// A transfer that succeeded but cannot be stored (a folder holds the target's name) is Failed, with
// an error line; nothing is left behind.
TEST_F(WWWManagerTest, FailedWriteIsFailed) {
  std::filesystem::create_directories(Bundles() / "ui" / "main.assetbundle");
  auto outcomes = Background("/file", "AssetBundles/ui/main.assetbundle");
  ASSERT_TRUE(RunFramesUntil([&] { return !outcomes->empty(); }));
  EXPECT_EQ(*outcomes, std::vector<DownloadStatus>{DownloadStatus::Failed});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("SafeWriteAllBytes failed! path = ")) << Errors()[0];
  EXPECT_TRUE(FilesUnder(Bundles()).empty());
}

// Download called during a frame calls back on a later frame, with the body.
TEST_F(WWWManagerTest, DownloadCallsBackOnLaterFrame) {
  auto* caller = nuvo::GameObject::Create("caller")->AddComponent<DownloadCaller>();
  caller->url = server.Url("/file");
  ASSERT_TRUE(RunFramesUntil([&] { return caller->callbackFrame >= 0; }));
  EXPECT_GT(caller->callbackFrame, caller->callFrame);
  EXPECT_EQ(caller->text, payload);
}

// Even a local file location, which needs no network, does not call back within the call's frame;
// a failed request gives nullptr after the "<url>：<error>" line; a missing callback is allowed.
TEST_F(WWWManagerTest, DownloadOutcomes) {
  const std::string local = data.WriteFile("local.txt", "local text").string();
  std::vector<std::optional<std::string>> results;
  const std::int64_t frame = nuvo::Time::FrameCount();
  WWWManager::Instance()->Download(local, [&](nuvo::HttpRequest* r) {
    EXPECT_GT(nuvo::Time::FrameCount(), frame);
    results.push_back(r ? std::optional<std::string>(r->Text()) : std::nullopt);
  });
  WWWManager::Instance()->Download(server.Url("/gone"), [&](nuvo::HttpRequest* r) {
    results.push_back(r ? std::optional<std::string>(r->Text()) : std::nullopt);
  });
  WWWManager::Instance()->Download(server.Url("/file"), nullptr);
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(RunFramesUntil([&] { return results.size() == 2 && server.RequestCount() == 2; }));
  EXPECT_EQ(results[0], "local text");
  EXPECT_EQ(results[1], std::nullopt);
  ASSERT_TRUE(RunFramesUntil([&] { return nuvo::Http::ActiveCount() == 0; }));
  RunFrames(2);
  bool found = false;
  for (const std::string& line : Infos())
    found |= line.starts_with(server.Url("/gone") + "\xEF\xBC\x9A") && line.find("404") != std::string::npos;
  EXPECT_TRUE(found);
}

// GetProcess follows the running transfer; the end of any background request clears the field
// although a later one still runs; a running foreground request is reported before the others.
TEST_F(WWWManagerTest, ProgressAndOverlappingDownloads) {
  WWWManager* manager = WWWManager::Instance();
  EXPECT_EQ(manager->GetProcess(), 0.0f);
  auto first = Background("/hold/0", "AssetBundles/first.bin");
  ASSERT_TRUE(RunFramesUntil([&] { return manager->GetProcess() >= 0.25f; }));
  EXPECT_FLOAT_EQ(manager->GetProcess(), 0.25f);

  auto second = Background("/hold/1", "AssetBundles/second.bin");
  release[0] = true;
  ASSERT_TRUE(RunFramesUntil([&] { return !first->empty(); }));
  EXPECT_EQ(*first, std::vector<DownloadStatus>{DownloadStatus::Done});
  EXPECT_TRUE(second->empty());
  EXPECT_EQ(manager->GetProcess(), 0.0f);

  std::optional<std::string> fore;
  bool foreDone = false;
  manager->Download(server.Url("/hold/2"), [&](nuvo::HttpRequest* r) {
    foreDone = true;
    if (r) fore = r->Text();
  });
  ASSERT_TRUE(RunFramesUntil([&] { return manager->GetProcess() >= 0.25f; }));
  EXPECT_FLOAT_EQ(manager->GetProcess(), 0.25f);
  release[1] = true;
  ASSERT_TRUE(RunFramesUntil([&] { return !second->empty(); }));
  EXPECT_EQ(*second, std::vector<DownloadStatus>{DownloadStatus::Done});
  EXPECT_FLOAT_EQ(manager->GetProcess(), 0.25f);
  release[2] = true;
  ASSERT_TRUE(RunFramesUntil([&] { return foreDone; }));
  EXPECT_EQ(fore, payload);
  EXPECT_EQ(manager->GetProcess(), 0.0f);
  EXPECT_EQ(ReadFileText(Bundles() / "second.bin"), payload);
}

// The bundle request gives a loaded bundle for a 200 answer, nullptr for a 404 (nothing logged) or
// for bytes that are no bundle; a missing callback is refused.
TEST_F(WWWManagerTest, GetAssetBundle) {
  nuvo::AssetBundleWriter writer("ui/login.assetbundle");
  ASSERT_TRUE(writer.AddTextAsset("Assets/Resources/UI/hello.txt", std::string_view("hello")));
  const auto bytes = writer.Build();
  ASSERT_TRUE(bytes);
  bundleBytes.assign(bytes->begin(), bytes->end());

  std::vector<std::unique_ptr<nuvo::AssetBundle>> bundles;
  int calls = 0;
  auto keep = [&](std::unique_ptr<nuvo::AssetBundle> b) {
    ++calls;
    bundles.push_back(std::move(b));
  };
  WWWManager::Instance()->GetAssetBundle(server.Url("/bundle"), keep);
  ASSERT_TRUE(RunFramesUntil([&] { return calls == 1; }));
  ASSERT_NE(bundles[0], nullptr);
  EXPECT_TRUE(bundles[0]->Contains("Assets/Resources/UI/hello.txt"));

  lines.clear();
  WWWManager::Instance()->GetAssetBundle(server.Url("/gone"), keep);
  ASSERT_TRUE(RunFramesUntil([&] { return calls == 2; }));
  EXPECT_EQ(bundles[1], nullptr);
  EXPECT_TRUE(lines.empty());

  WWWManager::Instance()->GetAssetBundle(server.Url("/file"), keep);
  ASSERT_TRUE(RunFramesUntil([&] { return calls == 3; }));
  EXPECT_EQ(bundles[2], nullptr);

  EXPECT_THROW(WWWManager::Instance()->GetAssetBundle(server.Url("/bundle"), nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Zel_Framework

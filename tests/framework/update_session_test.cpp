// The update session without a scene: what the version endpoint and the CDN answer (a real server on
// 127.0.0.1) becomes the step's result, and a step asked again goes on where it stopped.
#include <map>
#include <mutex>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/io/storage.h"
#include "engine/net/network.h"
#include "framework/game_utility.h"
#include "framework/update_session.h"
#include "framework/www_manager.h"
#include "tests/framework/download_fixture.h"
#include "tests/support/small_file_system.h"

namespace Zel_Framework {
namespace {

constexpr const char* kEndpoint = "/service/newGameVersion/getNewVersion";

std::string Md5(const std::string& text) { return GameUtility::MD5FileByContent(text); }

class Host : public nuvo::Behaviour {};

// Records what the session tells its observer.
class Recorder : public UpdateObserver {
 public:
  void OnStep(UpdateStep step) override { steps.emplace_back(ToString(step)); }
  void OnAnnounce(UpdateStep step) override { steps.push_back("announce " + std::string(ToString(step))); }
  void OnProgress(float value) override { progress.push_back(value); }
  std::vector<std::string> steps;
  std::vector<float> progress;
};

class UpdateSessionTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    server.Routes().Post(kEndpoint, [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.status = endpointStatus;
      res.set_content(endpointBody, "application/json");
    });
    server.Routes().Get(R"(/AssetBundles/Android/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++requests[req.matches[1].str()];
      const auto it = cdn.find(req.matches[1].str());
      if (it == cdn.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    CloseAfterEachAnswer(server);
    server.Start();
    config.serverUrl = server.Url();
    nuvo::Network::SetReachability(nuvo::NetworkReachability::ReachableViaLocalAreaNetwork);
    host = nuvo::GameObject::Create("host")->AddComponent<Host>();
    session = std::make_unique<UpdateSession>(config, [] { return WWWManager::Instance(); },
                                              UpdateFolders{Bundles().string(), (data.Path() / "package").string()},
                                              [] { return std::chrono::steady_clock::now(); }, observer);
    session->SetPlatform("Android");
    // Installed: version 1.0.0 with one bundle.
    Write(Bundles() / "a.assetbundle", "old a");
    Write(Bundles() / "MD5File.bytes", ListOf({{"a.assetbundle", "old a"}}));
    Write(Bundles() / "version.txt", InstalledRecord().ToJson());
  }
  void TearDown() override {
    session.reset();
    server.Stop();
    DownloadTest::TearDown();
  }

  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string ListOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += name + "|" + Md5(bytes) + "|1\n";
    return text;
  }
  AppVersion InstalledRecord() const { return {"1.0.0", "4", "https://app.example/download", server.Url(), "x!MD5File.bytes"}; }
  // Version 1.0.1 on the CDN: a.assetbundle changed, b.assetbundle new.
  AppVersion Publish() {
    const std::string list = ListOf({{"a.assetbundle", "new a"}, {"b.assetbundle", "new b"}});
    const AppVersion remote{"1.0.1", "4", "https://app.example/download", server.Url(), Md5(list) + "!MD5File.bytes"};
    std::lock_guard lock(mutex);
    cdn[remote.md5file] = list;
    cdn[Md5(remote.ToJson()) + "!version.txt"] = remote.ToJson();
    cdn[Md5("new a") + "!a.assetbundle"] = "new a";
    cdn[Md5("new b") + "!b.assetbundle"] = "new b";
    return remote;
  }
  void Answer(int status, std::string body) {
    std::lock_guard lock(mutex);
    endpointStatus = status;
    endpointBody = std::move(body);
  }
  std::string Names(const std::string& versionFile, int minimumVer = 0) const {
    return R"({"ok":true,"version":")" + versionFile + R"(","url":")" + server.Url() +
           R"(","minimumVer":)" + std::to_string(minimumVer) + R"(,"permissionsVer":0})";
  }

  // Runs the step in a routine on the host and frames until it has given its result.
  template <class T, class Step>
  Result<T> Run(Step step) {
    std::optional<Result<T>> result;
    auto routine = [&]() -> nuvo::Routine {
      Result<T> r = co_await step();
      result.emplace(std::move(r));
    };
    host->StartRoutine(routine());
    EXPECT_TRUE(RunFramesUntil([&] { return result.has_value(); }));
    return result ? std::move(*result) : Result<T>(Failure{});
  }

  nuvo::UpdateConfig config;
  Recorder observer;
  Host* host = nullptr;
  std::unique_ptr<UpdateSession> session;
  holdfasts::test::TestHttpServer server;
  std::mutex mutex;
  int endpointStatus = 200;
  std::string endpointBody;
  std::map<std::string, std::string> cdn;
  std::map<std::string, int> requests;
};

// Each answer of the version endpoint (and of the CDN behind it) gives its result: the plan, or the
// failure with its kind and the one line that names the request.
TEST_F(UpdateSessionTest, EndpointAnswersBecomeResults) {
  const AppVersion remote = Publish();
  const std::string remoteName = Md5(remote.ToJson()) + "!version.txt";
  const std::string installedName = Md5(InstalledRecord().ToJson()) + "!version.txt";
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool reachable;
    std::optional<bool> changed;        // a plan, patching or not
    std::optional<FailureKind> kind;    // or a failure of this kind
    std::string summary;                // the failure's line ("" for none)
  };
  const std::string url = server.Url() + kEndpoint;
  const std::string missing = std::string(32, 'f') + "!version.txt";
  const std::vector<Case> cases = {
      {"the installed version", 200, Names(installedName), true, false, {}, ""},
      {"a new version", 200, Names(remoteName), true, true, {}, ""},
      {"a server error", 500, R"({"ok":false})", true, {}, FailureKind::RequestFailed,
       "POST " + url + " answered HTTP 500 (HTTP 500 Internal Server Error): {\"ok\":false}"},
      {"an answer that is no record", 200, "[1,2]", true, {}, FailureKind::Unreadable, ""},
      {"a version file the CDN lacks", 200, Names(missing), true, {}, FailureKind::RequestFailed,
       "GET " + server.Url() + "/AssetBundles/Android/" + missing + " gave no usable version file"},
      {"a build too old", 200, Names(remoteName, 99), true, {}, FailureKind::BuildTooOld, ""},
      {"no network", 200, Names(remoteName), false, {}, FailureKind::NoNetwork, ""},
  };
  for (const Case& c : cases) {
    Answer(c.status, c.body);
    nuvo::Network::SetReachability(c.reachable ? nuvo::NetworkReachability::ReachableViaLocalAreaNetwork
                                               : nuvo::NetworkReachability::NotReachable);
    const Result<VersionPlan> result = Run<VersionPlan>([&] { return session->CheckVersion(true); });
    if (c.changed) {
      ASSERT_TRUE(result) << c.name << ": " << ToString(result.Error().kind);
      EXPECT_EQ(result->changed, *c.changed) << c.name;
      EXPECT_EQ(result->version, *c.changed ? remote : InstalledRecord()) << c.name;
      continue;
    }
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.Error().kind, *c.kind) << c.name;
    EXPECT_EQ(result.Error().Summary(), c.summary) << c.name;
    if (c.kind == FailureKind::BuildTooOld) {
      EXPECT_EQ(result.Error().address, "https://app.example/download");
    }
    EXPECT_FALSE(session->Downloading()) << c.name;
  }
  EXPECT_EQ(observer.steps.front(), "VersionCheck");
  EXPECT_EQ(observer.steps[1], "announce VersionCheck");
}

// The lists give the changed files (or fail, naming the list); a file the CDN serves wrong fails
// three attempts, and the download asked again goes on with that file alone; the commit installs
// the patch.
TEST_F(UpdateSessionTest, PatchStepsAndADownloadAskedAgain) {
  const AppVersion remote = Publish();
  Answer(200, Names(Md5(remote.ToJson()) + "!version.txt"));
  ASSERT_TRUE(Run<VersionPlan>([&] { return session->CheckVersion(true); }));
  // A list the CDN lacks is a ListFailed naming its address; once there, the changed files come.
  std::string list;
  {
    std::lock_guard lock(mutex);
    list = cdn[remote.md5file];
    cdn.erase(remote.md5file);
  }
  const Result<ChangeList> missing = Run<ChangeList>([&] { return session->FetchLists(); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().kind, FailureKind::ListFailed);
  EXPECT_EQ(missing.Error().Summary(),
            "GET " + server.Url() + "/AssetBundles/Android/" + remote.md5file + " gave no usable MD5 list");
  EXPECT_EQ(session->LastFailure(), missing.Error().Summary());
  {
    std::lock_guard lock(mutex);
    cdn[remote.md5file] = list;
  }
  Result<ChangeList> changes = Run<ChangeList>([&] { return session->FetchLists(); });
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 2u);
  EXPECT_EQ((*changes)[0].name, "a.assetbundle");
  EXPECT_EQ(session->PrepareDownload(*changes).kilobytes, 2);

  const std::string bName = Md5("new b") + "!b.assetbundle";
  {
    std::lock_guard lock(mutex);
    cdn[bName] = "damaged";
  }
  const Result<Staged> failed = Run<Staged>([&] { return session->Download(*changes); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.Error().kind, FailureKind::FileFailed);
  EXPECT_EQ(failed.Error().address, server.Url() + "/AssetBundles/Android/" + bName);
  int asked = 0;
  {
    std::lock_guard lock(mutex);
    asked = requests[bName];
    cdn[bName] = "new b";
  }
  EXPECT_GE(asked, 3);
  const Result<Staged> staged = Run<Staged>([&] { return session->Download(*changes); });
  ASSERT_TRUE(staged);
  EXPECT_EQ(requests[bName], asked + 1);
  EXPECT_EQ(requests[Md5("new a") + "!a.assetbundle"], 1);
  EXPECT_EQ(session->LastFailure(), "");

  ASSERT_TRUE(Run<Installed>([&] { return session->Commit(*staged); }));
  EXPECT_EQ(holdfasts::test::ReadFileText(Bundles() / "b.assetbundle"), "new b");
  EXPECT_EQ(holdfasts::test::ReadFileText(Bundles() / "version.txt"), remote.ToJson());
  EXPECT_FALSE(session->Downloading());
}

// The room a patch needs is what its files list less what an earlier run staged of them: with its
// first file staged whole, a patch fits where the whole would not; one that does not fit fails before
// anything is fetched, naming the bytes it needs.
TEST_F(UpdateSessionTest, RoomNeededLeavesOutWhatIsStaged) {
  holdfasts::test::SmallFileSystem disk(2 * 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  const std::filesystem::path bundles = disk / "AssetBundles";
  Write(bundles / "a.assetbundle", "old a");
  Write(bundles / "MD5File.bytes", ListOf({{"a.assetbundle", "old a"}}));
  Write(bundles / "version.txt", InstalledRecord().ToJson());
  Write(bundles / ".patch" / "staging" / Md5("new a"), std::string(300 * 1024, 's'));
  const std::uint64_t freeKiloBytes = *nuvo::Storage::FreeBytes(bundles) / 1024;
  struct Case {
    const char* name;
    std::uint64_t bKiloBytes;
    std::optional<std::uint64_t> needed;  // the failure's bytes, or none when the patch fits
  };
  // The one that does not fit comes first: the other downloads over the staged file.
  for (const Case& c : {Case{"too large even with a staged", freeKiloBytes + 64, (freeKiloBytes + 64) * 1024},
                        Case{"fits with a staged", freeKiloBytes - 64, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const std::string list = "a.assetbundle|" + Md5("new a") + "|300\nb.assetbundle|" + Md5("new b") + "|" +
                             std::to_string(c.bKiloBytes) + "\n";
    const AppVersion listed{"1.0.1", "4", "https://app.example/download", server.Url(), Md5(list) + "!MD5File.bytes"};
    {
      std::lock_guard lock(mutex);
      cdn[listed.md5file] = list;
      cdn[Md5(listed.ToJson()) + "!version.txt"] = listed.ToJson();
      cdn[Md5("new a") + "!a.assetbundle"] = "new a";
      cdn[Md5("new b") + "!b.assetbundle"] = "new b";
    }
    Answer(200, Names(Md5(listed.ToJson()) + "!version.txt"));
    session = std::make_unique<UpdateSession>(config, [] { return WWWManager::Instance(); },
                                              UpdateFolders{bundles.string(), (data.Path() / "package").string()},
                                              [] { return std::chrono::steady_clock::now(); }, observer);
    session->SetPlatform("Android");
    ASSERT_TRUE(Run<VersionPlan>([&] { return session->CheckVersion(true); }));
    const Result<ChangeList> changes = Run<ChangeList>([&] { return session->FetchLists(); });
    ASSERT_TRUE(changes);
    session->PrepareDownload(*changes);
    const Result<Staged> staged = Run<Staged>([&] { return session->Download(*changes); });
    if (!c.needed) {
      EXPECT_TRUE(staged) << ToString(staged.Error().kind);
      continue;
    }
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.Error().kind, FailureKind::NoRoom);
    EXPECT_EQ(staged.Error().bytes, *c.needed);
    EXPECT_TRUE(Logged("Not enough room for the patch: " + std::to_string(*c.needed) + " bytes needed, " +
                       std::to_string(*nuvo::Storage::FreeBytes(bundles)) + " free in " + bundles.string()));
    std::lock_guard lock(mutex);
    EXPECT_EQ(requests[Md5("new a") + "!a.assetbundle"] + requests[Md5("new b") + "!b.assetbundle"], 0);
  }
}

}  // namespace
}  // namespace Zel_Framework

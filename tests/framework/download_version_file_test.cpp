// The version file download: retries and their timing, the outcome table, the digest in the file's
// name, and the local version record's statics.
#include <map>
#include <mutex>

#include "engine/core/time.h"
#include "engine/net/http.h"
#include "framework/download_version_file.h"
#include "framework/game_utility.h"
#include "tests/framework/download_fixture.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;

AppVersion Record(const std::string& version) {
  return AppVersion{version, "7", "https://example.invalid/share/", "http://127.0.0.1:1", "x!MD5File.bytes"};
}

struct Outcome {
  VersionResType type;
  std::optional<AppVersion> version;
};

class DownloadVersionFileTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // Every request fails until `failuresLeft` reaches 0; then the text set for the path is served.
    server.Routes().Get(R"(/v/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      if (failuresLeft > 0) {
        --failuresLeft;
        res.status = 500;
        return;
      }
      res.set_content(bodies[req.matches[1].str()], "text/plain");
    });
    CloseAfterEachAnswer(server);
    server.Start();
  }

  void Serve(const std::string& name, const std::string& text) {
    std::lock_guard lock(mutex);
    bodies[name] = text;
  }

  // Starts a download of /v/<name> and records its callbacks.
  std::shared_ptr<std::vector<Outcome>> Fetch(const std::string& name, int retries = 3, float delay = 1) {
    auto outcomes = std::make_shared<std::vector<Outcome>>();
    DownloadVersionFile::Start(server.Url("/v/" + name), retries, delay,
                               [outcomes](VersionResType t, std::optional<AppVersion> v) {
                                 outcomes->push_back({t, std::move(v)});
                               });
    return outcomes;
  }
  // Runs frames until the callback came, then a few more to see that no second one follows.
  std::vector<Outcome> Finish(const std::shared_ptr<std::vector<Outcome>>& outcomes) {
    EXPECT_TRUE(RunFramesUntil([&] { return !outcomes->empty(); }));
    RunFrames(15);
    return *outcomes;
  }

  std::mutex mutex;
  int failuresLeft = 0;
  std::map<std::string, std::string> bodies;
  holdfasts::test::TestHttpServer server;
};

// Three retries, every attempt failing: four requests, each retry starting at least the delay after
// the failure before it, each attempt logging its line, then one DownloadFail.
TEST_F(DownloadVersionFileTest, RetriesThenFails) {
  failuresLeft = 100;
  std::vector<double> failedAt;
  std::vector<double> startedAt;
  const int receiver = nuvo::Log::AddReceiver([&](const std::string& text, const std::string&, nuvo::LogType) {
    if (text.starts_with(server.Url("/v/a.txt") + "\xEF\xBC\x9A")) failedAt.push_back(nuvo::Time::TimeSinceStart());
  });
  auto outcomes = Fetch("a.txt", 3, 1.0f);
  // A request may start and be answered within one frame, so each start is dated by the frame in
  // which the server saw it, which is no earlier than the frame that sent it.
  std::size_t seen = 0;
  EXPECT_TRUE(RunFramesUntil([&] {
    for (const std::size_t now = server.RequestCount(); seen < now; ++seen)
      startedAt.push_back(nuvo::Time::TimeSinceStart());
    return !outcomes->empty();
  }));
  RunFrames(20);
  nuvo::Log::RemoveReceiver(receiver);

  EXPECT_EQ(server.RequestCount(), 4u);
  ASSERT_EQ(outcomes->size(), 1u);
  EXPECT_EQ((*outcomes)[0].type, VersionResType::DownloadFail);
  EXPECT_FALSE((*outcomes)[0].version);
  ASSERT_EQ(failedAt.size(), 4u);
  ASSERT_EQ(startedAt.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_GE(startedAt[i] - failedAt[i - 1], 1.0 - 1e-6) << i;
  int attemptLines = 0;
  for (const std::string& line : Infos()) attemptLines += line == "下载版本文件\xEF\xBC\x9A" + server.Url("/v/a.txt");
  EXPECT_EQ(attemptLines, 4);
}

// A failed first attempt and a good second one: one callback with the record, two requests.
TEST_F(DownloadVersionFileTest, FailThenSucceed) {
  failuresLeft = 1;
  Serve("b.txt", Record("1.0.2").ToJson());
  const auto outcomes = Finish(Fetch("b.txt", 3, 0.5f));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].type, VersionResType::DownloadSuccess);
  EXPECT_EQ(outcomes[0].version, Record("1.0.2"));
  EXPECT_EQ(server.RequestCount(), 2u);
}

// No retries left from the start: one attempt, then DownloadFail.
TEST_F(DownloadVersionFileTest, NoRetries) {
  failuresLeft = 100;
  const auto outcomes = Finish(Fetch("c.txt", 0, 0));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].type, VersionResType::DownloadFail);
  EXPECT_EQ(server.RequestCount(), 1u);
}

// The outcome against the local record: versions are compared as texts, never ordered; texts that
// are no version record are Unusual (malformed ones with an error line), and so is a broken local record.
TEST_F(DownloadVersionFileTest, OutcomeTable) {
  struct Case {
    std::optional<std::string> local;  // text of the local version.txt, none for no file
    std::string remote;
    VersionResType type;
    bool errorLine;
  };
  const std::vector<Case> cases = {
      {std::nullopt, Record("1.0.2").ToJson(), VersionResType::DownloadSuccess, false},
      {"", Record("1.0.2").ToJson(), VersionResType::DownloadSuccess, false},
      {Record("1.0.2").ToJson(), Record("1.0.2").ToJson(), VersionResType::DownloadSuccess, false},
      {Record("1.0.2").ToJson(), Record("1.0.10").ToJson(), VersionResType::Different, false},
      {Record("1.0.10").ToJson(), Record("1.0.2").ToJson(), VersionResType::Different, false},
      {Record("A").ToJson(), Record("a").ToJson(), VersionResType::Different, false},
      // Same version, another field differs: no patch.
      {Record("1.0.2").ToJson(), R"({"version":"1.0.2","base_code":"8","ab_url":"http://127.0.0.1:1","md5file":"x!MD5File.bytes"})",
       VersionResType::DownloadSuccess, false},
      // Addresses that are no web address, and a list name that is no plain file name: unreadable.
      {std::nullopt, R"({"version":"1.0.2","ab_url":"file:///some/local/folder","md5file":"x!MD5File.bytes"})", VersionResType::Unusual, true},
      {std::nullopt, R"({"version":"1.0.2","ab_url":"/some/local/folder","md5file":"x!MD5File.bytes"})", VersionResType::Unusual, true},
      {std::nullopt, R"({"version":"1.0.2","app_url":"file:///etc","ab_url":"http://c","md5file":"x!MD5File.bytes"})", VersionResType::Unusual, true},
      {std::nullopt, R"({"version":"1.0.2","ab_url":"http://c","md5file":"../../x!MD5File.bytes"})", VersionResType::Unusual, true},
      {std::nullopt, "", VersionResType::Unusual, false},
      {std::nullopt, "null", VersionResType::Unusual, false},
      {std::nullopt, "<html>not json</html>", VersionResType::Unusual, true},
      {std::nullopt, "[1,2]", VersionResType::Unusual, true},
      {"{broken", Record("1.0.2").ToJson(), VersionResType::Unusual, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "case" + std::to_string(n++) + ".txt";
    std::filesystem::remove(Bundles() / "version.txt");
    if (c.local) data.WriteFile("AssetBundles/version.txt", *c.local);
    Serve(name, c.remote);
    lines.clear();
    const auto outcomes = Finish(Fetch(name));
    ASSERT_EQ(outcomes.size(), 1u) << name;
    EXPECT_EQ(outcomes[0].type, c.type) << name << " " << c.remote;
    if (c.type == VersionResType::Unusual) {
      EXPECT_FALSE(outcomes[0].version) << name;
    } else {
      EXPECT_EQ(outcomes[0].version, AppVersion::FromJson(c.remote)) << name;
    }
    EXPECT_EQ(Errors().size(), c.errorLine ? 1u : 0u) << name;
    EXPECT_TRUE(Logged(c.remote)) << name;
  }
  EXPECT_EQ(server.RequestCount(), cases.size());
}

// A content-addressed name: the text must hash to the digest the name carries (any letter case);
// another text is Unusual with an error line and is not retried.
TEST_F(DownloadVersionFileTest, DigestInNameIsChecked) {
  const std::string text = Record("2.0.0").ToJson();
  const std::string digest = GameUtility::MD5FileByContent(text);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Serve(digest + "!version.txt", text);
  Serve(upper + "!version.txt", text);
  Serve(std::string(32, '0') + "!version.txt", text);
  for (const std::string& good : {digest, upper}) {
    const auto outcomes = Finish(Fetch(good + "!version.txt"));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].type, VersionResType::DownloadSuccess);
    EXPECT_EQ(outcomes[0].version, Record("2.0.0"));
  }
  EXPECT_TRUE(Errors().empty());
  const auto outcomes = Finish(Fetch(std::string(32, '0') + "!version.txt"));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].type, VersionResType::Unusual);
  EXPECT_FALSE(outcomes[0].version);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find(digest), std::string::npos) << Errors()[0];
  EXPECT_EQ(server.RequestCount(), 3u);
}

// A missing callback is allowed, and the instance outlives the dropped pointer until it is done.
TEST_F(DownloadVersionFileTest, DroppedInstanceAndMissingCallback) {
  Serve("d.txt", Record("1").ToJson());
  std::weak_ptr<DownloadVersionFile> weak = DownloadVersionFile::Start(server.Url("/v/d.txt"), 3, 1, nullptr);
  EXPECT_FALSE(weak.expired());
  ASSERT_TRUE(RunFramesUntil([&] { return weak.expired(); }));
  EXPECT_EQ(server.RequestCount(), 1u);
}

// The local record's digest is the MD5 of the text WriteLocalVersionFile wrote; no file, or an empty
// one, gives none; the record reads back.
TEST_F(DownloadVersionFileTest, LocalVersionStatics) {
  EXPECT_FALSE(DownloadVersionFile::GetLocalVersionMD5());
  EXPECT_FALSE(DownloadVersionFile::GetLocalVersionForApp());
  data.WriteFile("AssetBundles/version.txt", "");
  EXPECT_FALSE(DownloadVersionFile::GetLocalVersionMD5());
  EXPECT_FALSE(DownloadVersionFile::GetLocalVersionForApp());

  const AppVersion record = Record("3.1.4");
  DownloadVersionFile::WriteLocalVersionFile(record);
  EXPECT_EQ(ReadFileText(Bundles() / "version.txt"), record.ToJson());
  EXPECT_EQ(DownloadVersionFile::GetLocalVersionMD5(), GameUtility::MD5FileByContent(record.ToJson()));
  EXPECT_EQ(DownloadVersionFile::GetLocalVersionForApp(), record);
  EXPECT_TRUE(Logged(Bundles().string() + "/version.txt"));

  data.WriteFile("AssetBundles/version.txt", "{broken");
  EXPECT_THROW(DownloadVersionFile::GetLocalVersionForApp(), std::runtime_error);
}

}  // namespace
}  // namespace Zel_Framework

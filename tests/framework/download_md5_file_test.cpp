// The MD5 list download: fetching the remote list, the comparison with the local list, its failures,
// the digest of a content-addressed list name, and the final rename into MD5File.bytes.
#include <map>
#include <mutex>

#include "framework/download_md5_file.h"
#include "framework/game_utility.h"
#include "tests/framework/download_fixture.h"

namespace Zel_Framework {
namespace {

using holdfasts::test::ReadFileText;

const std::string kA = "0123456789abcdef0123456789abcdef";
const std::string kB = "fedcba9876543210fedcba9876543210";
const std::string kLocal = "a.assetbundle|" + kA + "|10\nui/b.assetbundle|" + kA + "|20\nold.assetbundle|" + kA + "|5\n";

struct Outcome {
  DownloadStatus status;
  std::optional<std::vector<MD5Data>> entries;
};

class DownloadMd5FileTest : public holdfasts_downloads_test::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    DownloadMd5File::remoteMD5FileName.clear();
    DownloadMd5File::md5FileContent.reset();
    server.Routes().Get(R"(/AssetBundles/Android/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const auto it = lists.find(req.matches[1].str());
      if (it == lists.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    CloseAfterEachAnswer(server);
    server.Start();
  }

  void Serve(const std::string& name, const std::string& text) {
    std::lock_guard lock(mutex);
    lists[name] = text;
  }
  std::string Url(const std::string& name) const { return server.Url("/AssetBundles/Android/" + name); }

  // Downloads the list `name` stored under `fileName` and returns the callbacks once the first came
  // and a few more frames ran.
  std::vector<Outcome> Fetch(const std::string& name, std::optional<std::string> fileName = std::nullopt) {
    std::vector<Outcome> outcomes;
    const std::int64_t frame = nuvo::Time::FrameCount();
    DownloadMd5File::Start(Url(name), fileName.value_or(name),
                           [&outcomes, frame](DownloadStatus s, std::optional<std::vector<MD5Data>> e) {
                             EXPECT_GT(nuvo::Time::FrameCount(), frame);
                             outcomes.push_back({s, std::move(e)});
                           });
    EXPECT_TRUE(RunFramesUntil([&] { return !outcomes.empty(); }));
    RunFrames(5);
    return outcomes;
  }
  static void ExpectFailed(const std::vector<Outcome>& outcomes) {
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, DownloadStatus::Failed);
    EXPECT_FALSE(outcomes[0].entries);
  }

  std::mutex mutex;
  std::map<std::string, std::string> lists;
  holdfasts::test::TestHttpServer server;
};

// Equal lists give Done with nothing to download; the list is stored under its remote name and logged.
TEST_F(DownloadMd5FileTest, EqualListsGiveNothing) {
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve("r1.bytes", kLocal);
  const auto outcomes = Fetch("r1.bytes");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].status, DownloadStatus::Done);
  ASSERT_TRUE(outcomes[0].entries);
  EXPECT_TRUE(outcomes[0].entries->empty());
  EXPECT_EQ(ReadFileText(Bundles() / "r1.bytes"), kLocal);
  EXPECT_EQ(DownloadMd5File::remoteMD5FileName, "r1.bytes");
  EXPECT_EQ(DownloadMd5File::md5FileContent, kLocal);
  EXPECT_TRUE(Logged("filePath = AssetBundles/r1.bytes"));
  EXPECT_TRUE(Logged(Url("r1.bytes")));
}

// A remote list with Windows line ends, a trailing empty line, a duplicate, a digest in other letter
// case, a new entry and a malformed size: the changed entries in remote order, exactly one callback.
TEST_F(DownloadMd5FileTest, ChangedEntriesInRemoteOrder) {
  std::string upperA = kA;
  for (char& c : upperA) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve("r2.bytes", "new/c.assetbundle|" + kB + "|7\r\n" + "a.assetbundle|" + kA + "|10\r\n" +
                        "ui/b.assetbundle|" + upperA + "|20\r\n" + "new/c.assetbundle|" + kA + "|8\r\n" +
                        "bad.assetbundle|" + kB + "|many\r\n\r\n");
  const auto outcomes = Fetch("r2.bytes");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].status, DownloadStatus::Done);
  EXPECT_EQ(outcomes[0].entries,
            (std::vector<MD5Data>{{"new/c.assetbundle", kA, 8}, {"ui/b.assetbundle", upperA, 20}}));
  EXPECT_EQ(Errors(), std::vector<std::string>{"md5file item size is not an integer :bad.assetbundle|" + kB + "|many"});
}

// Empty remote list, missing local list, hostile names: the documented error lines and Failed.
TEST_F(DownloadMd5FileTest, UnreadableListsFail) {
  Serve("empty.bytes", "");
  Serve("good.bytes", kLocal);
  Serve("hostile.bytes", "a.assetbundle|" + kA + "|1\n../../escape.sh|" + kB + "|1\n");

  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  ExpectFailed(Fetch("empty.bytes"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"md5 file empty!", "local md5file or remote md5file load error!"}));

  lines.clear();
  ExpectFailed(Fetch("hostile.bytes"));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_NE(Errors()[0].find("../../escape.sh|" + kB + "|1"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Errors()[1], "local md5file or remote md5file load error!");

  lines.clear();
  std::filesystem::remove(Bundles() / "MD5File.bytes");
  ExpectFailed(Fetch("good.bytes"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"md5 file empty!", "local md5file or remote md5file load error!"}));
}

// A list that is not on the server: the download manager's three lines, Failed, nothing stored.
TEST_F(DownloadMd5FileTest, MissingRemoteFails) {
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  ExpectFailed(Fetch("absent.bytes"));
  EXPECT_TRUE(Logged("response code : 404"));
  EXPECT_TRUE(Logged("download url = " + Url("absent.bytes")));
  EXPECT_EQ(FilesUnder(Bundles()), std::vector<std::string>{"MD5File.bytes"});
}

// WriteLocalMD5File makes the downloaded list the local one; without a downloaded file it does nothing.
TEST_F(DownloadMd5FileTest, WriteLocalMD5File) {
  const std::string remote = "a.assetbundle|" + kB + "|10\n";
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve("r3.bytes", remote);
  ASSERT_EQ(Fetch("r3.bytes")[0].status, DownloadStatus::Done);
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), kLocal);
  DownloadMd5File::WriteLocalMD5File();
  EXPECT_FALSE(std::filesystem::exists(Bundles() / "r3.bytes"));
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), remote);
  DownloadMd5File::WriteLocalMD5File();
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), remote);
}

// A content-addressed list name: a list with that digest is accepted, any other text fails with an
// error line, is removed, and WriteLocalMD5File then leaves the local list alone.
TEST_F(DownloadMd5FileTest, DigestInListNameIsChecked) {
  const std::string remote = "a.assetbundle|" + kB + "|10\n";
  const std::string goodName = GameUtility::MD5FileByContent(remote) + "!MD5File.bytes";
  const std::string badName = std::string(32, 'a') + "!MD5File.bytes";
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve(goodName, remote);
  Serve(badName, remote);

  auto outcomes = Fetch(goodName);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].status, DownloadStatus::Done);
  EXPECT_EQ(outcomes[0].entries, (std::vector<MD5Data>{{"a.assetbundle", kB, 10}}));
  EXPECT_TRUE(Errors().empty());

  ExpectFailed(Fetch(badName));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find(badName), std::string::npos) << Errors()[0];
  EXPECT_FALSE(std::filesystem::exists(Bundles() / badName));
  DownloadMd5File::WriteLocalMD5File();
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), kLocal);
}

// A list name that would leave the bundle folder fails on a later frame and writes nothing.
TEST_F(DownloadMd5FileTest, UnsafeListNameFails) {
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve("x.bytes", kLocal);
  for (const std::string name : {"../x.bytes", "/tmp/x.bytes", "a\\x.bytes", ""}) {
    lines.clear();
    ExpectFailed(Fetch("x.bytes", name));
    EXPECT_EQ(Errors().size(), 1u) << name;
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(FilesUnder(data.Path()), std::vector<std::string>{"AssetBundles/MD5File.bytes"});
  EXPECT_TRUE(DownloadMd5File::remoteMD5FileName.empty());
}

// A remote list named like the local one does not overwrite it before the comparison.
TEST_F(DownloadMd5FileTest, RemoteNamedLikeLocalList) {
  const std::string remote = "a.assetbundle|" + kB + "|10\n";
  data.WriteFile("AssetBundles/MD5File.bytes", kLocal);
  Serve("MD5File.bytes", remote);
  const auto outcomes = Fetch("MD5File.bytes");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].entries, (std::vector<MD5Data>{{"a.assetbundle", kB, 10}}));
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), kLocal);
  DownloadMd5File::WriteLocalMD5File();
  EXPECT_EQ(ReadFileText(Bundles() / "MD5File.bytes"), remote);
  EXPECT_EQ(FilesUnder(Bundles()), std::vector<std::string>{"MD5File.bytes"});
}

}  // namespace
}  // namespace Zel_Framework

// The content pipeline end to end: the sample game is built and published, the CDN tree is served by
// holdfasts-server and by Debian's nginx, and every file the host would fetch comes back through the
// HTTP facility matching its digest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/http.h"
#include "framework/game_utility.h"
#include "framework/download_md5_file.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using holdfasts::test::ChildProcess;
using holdfasts::test::TempDir;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Tool(const char* relative) { return std::string(HOLDFASTS_BINARY_DIR) + "/tools/" + relative; }

int RunTool(std::vector<std::string> argv, const fs::path& log) {
  ChildProcess child(std::move(argv), log, log);
  return child.Wait(60s).value_or(-1);
}

// One published build: the files the host fetches, by CDN path, with the digest each must have.
struct Published {
  std::vector<std::pair<std::string, std::string>> files;  // CDN path, expected MD5
};

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path out = dir / "out";
    cdn = dir / "cdn";
    ASSERT_EQ(RunTool({Tool("content/holdfasts-content"), "build", std::string(HOLDFASTS_SOURCE_DIR) + "/content",
                   out.string(), "--version", "1.0.1"},
                  dir / "build.log"),
              0)
        << ReadText(dir / "build.log");
    ASSERT_EQ(RunTool({Tool("content/holdfasts-content"), "publish", out.string(), cdn.string(), "--platform", "Android"},
                  dir / "publish.log"),
              0)
        << ReadText(dir / "publish.log");

    // What the host fetches: the version file under its digest, the MD5 list under `md5file`,
    // and every listed file under its content-addressed name.
    // The version record as published (with the publish's compression key), named in the state.
    const std::string state = ReadText(cdn / "endpoint.json");
    const size_t name = state.find("!version.txt") - 32;
    const std::string versionText = ReadText(cdn / "AssetBundles" / "Android" / state.substr(name, 32 + 12));
    const std::string listText = ReadText(out / "AssetBundles" / "MD5File.bytes");
    const std::string versionDigest = GameUtility::MD5FileByContent(versionText);
    const std::string listDigest = GameUtility::MD5FileByContent(listText);
    const std::string base = "/AssetBundles/Android/";
    expected.files.emplace_back(base + versionDigest + "!version.txt", versionDigest);
    expected.files.emplace_back(base + listDigest + "!MD5File.bytes", listDigest);
    const auto entries = Zel_Framework::DownloadMd5File::ParseList(listText);
    ASSERT_TRUE(entries.has_value());
    for (const Zel_Framework::MD5Data& entry : *entries) {
      const auto slash = entry.name.rfind('/');
      const std::string remote = slash == std::string::npos
                                     ? entry.md5 + "!" + entry.name
                                     : entry.name.substr(0, slash + 1) + entry.md5 + "!" + entry.name.substr(slash + 1);
      expected.files.emplace_back(base + remote, entry.md5);
    }
    ASSERT_GE(expected.files.size(), 6u);
  }

  // Fetches every file from `baseUrl` with the HTTP facility and checks its digest.
  void FetchAndVerify(const std::string& baseUrl) {
    std::vector<std::shared_ptr<nuvo::HttpRequest>> requests;
    for (const auto& [path, md5] : expected.files) requests.push_back(nuvo::Http::Get(baseUrl + path));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const auto& [path, md5] = expected.files[i];
      ASSERT_TRUE(nuvo::Http::WaitFor(*requests[i], 20s)) << path;
      ASSERT_EQ(requests[i]->StatusCode(), 200) << path << ": " << requests[i]->Error();
      EXPECT_EQ(GameUtility::MD5FileByContent(requests[i]->Text()), md5) << path;
    }
  }

  TempDir dir{"pipeline"};
  fs::path cdn;
  Published expected;
};

// holdfasts-server answers the endpoint with the published version file and serves the tree.
TEST_F(PipelineTest, ServedByHoldfastsServer) {
  const fs::path portFile = dir / "port";
  ChildProcess server({Tool("server/holdfasts-server"), "--cdn", cdn.string(), "--static", "--listen", "127.0.0.1:0",
                       "--port-file", portFile.string()},
                      dir / "server.log", dir / "server.log");
  ASSERT_TRUE(holdfasts::test::WaitForFile(portFile, 20s)) << ReadText(dir / "server.log");
  const std::string port = ReadText(portFile).substr(0, ReadText(portFile).find_first_of("\r\n"));
  const std::string base = "http://127.0.0.1:" + port;

  auto endpoint = nuvo::Http::Post(base + "/service/newGameVersion/getNewVersion",
                                   R"({"cmd":"version","args":{"platform":"android"}})");
  ASSERT_TRUE(nuvo::Http::WaitFor(*endpoint, 20s));
  ASSERT_EQ(endpoint->StatusCode(), 200) << endpoint->Error();
  const std::string versionName = expected.files[0].first.substr(expected.files[0].first.rfind('/') + 1);
  EXPECT_NE(endpoint->Text().find("\"version\":\"" + versionName + "\""), std::string::npos) << endpoint->Text();

  FetchAndVerify(base);
  EXPECT_EQ(server.Terminate(), 0);
}

// Any static server serves the same tree: Debian's nginx on a loopback port.
TEST_F(PipelineTest, ServedByNginx) {
  holdfasts::test::NginxServer nginx(cdn);
  nginx.Start();
  FetchAndVerify(nginx.Url());
  nginx.Stop();
}

}  // namespace

#pragma once
// The real holdfasts-server serving a CDN tree of the test's own, with releases the test builds from
// the sample game (its scripts changed as the test needs) and publishes with the real content tool.
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/test_http_server.h"

namespace holdfasts::e2e {

using namespace std::chrono_literals;

class RealServerTest : public E2eTest {
 protected:
  void SetUp() override {
    fs::create_directories(cdn);
    std::vector<std::string> argv{ServerExe(), "--cdn", cdn.string(), "--static", "--listen", "127.0.0.1:0",
                                  "--port-file", (dir / "port").string()};
    argv.insert(argv.end(), serverFlags.begin(), serverFlags.end());
    realServer = std::make_unique<holdfasts::test::ChildProcess>(
        argv, dir / "server.out", dir / "server.err");
    ASSERT_TRUE(holdfasts::test::WaitForFile(dir / "port")) << ReadFile(dir / "server.err");
    base = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(dir / "port")));
  }
  void TearDown() override { EXPECT_EQ(realServer->Terminate(5s), 0); }

  // The sample game whose login screen says `label`, built as `version` for this server; `edit`, when
  // given, changes its source folder first (a script, a bundle rule).
  ContentBuild BuildContent(const std::string& label, const std::string& version,
                            const std::function<void(const fs::path& source)>& edit = {}) {
    const fs::path src = dir / ("content-" + label);
    fs::copy(content.contentB, src, fs::copy_options::recursive);
    const fs::path config = src / "GameScripts/Lumo/Config.lua.txt";
    std::string script = ReadFile(config);
    script.replace(script.find("contentVersion = \"B\""), 20, "contentVersion = \"" + label + "\"");
    std::ofstream(config, std::ios::binary | std::ios::trunc) << script;
    if (edit) edit(src);
    const fs::path out = dir / ("out-" + label);
    Tool({"build", src.string(), out.string(), "--version", version, "--ab-url", base});
    return ContentBuild::Read(out / "AssetBundles");
  }

  // Runs the content tool, which must succeed; its standard output.
  std::string Tool(std::vector<std::string> args) {
    args.insert(args.begin(), ContentToolExe());
    const ToolRun run = RunTool(args, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return run.out;
  }

  // The version endpoint's answer to `body`, posted as a client other than the runner would.
  std::string PostEndpoint(const std::string& body) {
    httplib::Client client(base);
    const auto answer = client.Post("/service/newGameVersion/getNewVersion", body, "application/json");
    return answer ? answer->body : std::string("(no answer)");
  }

  void Publish(const std::string& label, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"publish", (dir / ("out-" + label)).string(), cdn.string(), "--platform", kPlatform};
    args.insert(args.end(), extra.begin(), extra.end());
    Tool(args);
  }

  // Starts the runner on the writable folder `folder` against `serverBase`; the content its login
  // screen shows ("(not logged)" when it did not get there).
  std::string StartOn(const std::string& folder, const std::string& serverBase, std::vector<std::string> extra = {}) {
    data = dir / folder;
    extra.insert(extra.end(), {"--server", serverBase});
    last = RunHost(extra);
    return last.LoginFact("content");
  }

  fs::path cdn = dir / "cdn";
  std::vector<std::string> serverFlags;  // more flags of the server, set before SetUp
  std::string base;
  std::unique_ptr<holdfasts::test::ChildProcess> realServer;
  HostRun last;
};

}  // namespace holdfasts::e2e

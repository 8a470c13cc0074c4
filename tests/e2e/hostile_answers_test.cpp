// What a hostile network can send the start-up, through the real runner against the loopback update
// server: addresses that are no web address, names that climb out of their folder, answers past
// their caps, a list with names too long to be paths, and a patched script
// that tries to run a command. Each ends in its dialog with the installed content intact and nothing
// written outside the writable bundle folder.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "tests/e2e/e2e_fixture.h"

namespace holdfasts::e2e {
namespace {

constexpr std::size_t kCap = 64 * 1024;  // the endpoint answer's and the version file's

class HostileAnswersTest : public E2eTest {
 protected:
  HostileAnswersTest() {
    // A folder beside the writable one holding what a local-path answer would point at: a CDN tree
    // with content B's version file, so that following such an answer would lead somewhere.
    const fs::path local = Local() / "AssetBundles" / kPlatform;
    fs::create_directories(local);
    std::ofstream(local / content.b.versionName, std::ios::binary) << content.b.versionText;
  }

  fs::path Local() const { return dir / "local-cdn"; }

  // Every file under the test's folder that is not in the writable bundle folder and not one of the
  // harness's own run or tool files.
  std::set<std::string> FilesOutsideTheBundleFolder() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
      if (!entry.is_regular_file()) continue;
      const std::string name = fs::relative(entry.path(), dir.Path()).generic_string();
      // The bundle folder, the runs' logs, and the install id the host keeps in its own writable folder.
      if (name.starts_with("data/AssetBundles/") || name.starts_with("run-") || name.starts_with("tool-") ||
          name == "data/install-id")
        continue;
      files.insert(name);
    }
    return files;
  }

  // A version record like content B's with `change` applied, served under its content-addressed
  // name, and the endpoint naming it. Returns that name.
  std::string ServeRecord(const std::function<void(nlohmann::ordered_json&)>& change) {
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(content.b.versionText);
    change(record);
    const std::string text = record.dump();
    const std::string name = Md5Hex(text) + "!version.txt";
    EndpointAnswer answer = content.BCurrent();
    answer.version = name;
    server.Reset(answer);
    server.SetRule(name, {.body = text});
    return name;
  }

  // A version record naming `listText` as its MD5 list, both served. Returns the list's CDN name.
  std::string ServeList(const std::string& listText) {
    const std::string listName = Md5Hex(listText) + "!MD5File.bytes";
    ServeRecord([&](nlohmann::ordered_json& r) { r["md5file"] = listName; });
    server.SetRule(listName, {.body = listText});
    return listName;
  }

  // One run answering every dialog with "取消": it ends in exactly one dialog showing `message`, with
  // content A still installed, no bundle fetched and nothing written outside the bundle folder.
  HostRun ExpectRefused(const std::string& what, const std::string& message) {
    SCOPED_TRACE(what);
    fs::remove_all(data);
    const std::set<std::string> before = FilesOutsideTheBundleFolder();
    const HostRun run = RunHost();
    EXPECT_EQ(run.exitCode, kExitStoppedAtDialog) << run.Describe();
    const auto dialogs = run.Dialogs();
    EXPECT_EQ(dialogs.size(), 1u) << run.out;
    if (!dialogs.empty()) {
      EXPECT_EQ(dialogs[0].message, message) << run.Describe();
    }
    EXPECT_FALSE(run.ReachedLogin());
    ExpectInstalled(content.a);
    EXPECT_EQ(FilesOutsideTheBundleFolder(), before);
    for (const ListedFile& file : content.Patch()) EXPECT_EQ(server.Requests(CdnName(file)), 0) << file.name;
    return run;
  }
};

// The endpoint's answer: its url must be a web address, its version a plain file name.
TEST_F(HostileAnswersTest, EndpointAnswersThatPointAtTheDisk) {
  const struct {
    std::string what;
    std::string url;
    std::string version;
  } cases[] = {
      {"url is a file location", "file://" + Local().string(), content.b.versionName},
      {"url without a scheme is a local path", Local().string(), content.b.versionName},
      {"url is empty", "", content.b.versionName},
      {"url of another scheme", "ftp://127.0.0.1/", content.b.versionName},
      {"version climbs out of the CDN folder", server.Url(), "../../../../etc/passwd"},
      {"version holds a backslash", server.Url(), "..\\..\\x!version.txt"},
  };
  for (const auto& c : cases) {
    EndpointAnswer answer = content.BCurrent();
    answer.url = c.url;
    answer.version = c.version;
    server.Reset(answer);
    const HostRun run = ExpectRefused(c.what, kVersionUnreadable);
    EXPECT_EQ(run.CountLogStartingWith("[error] version endpoint answer refused: "), 1) << c.what << run.Describe();
    EXPECT_EQ(server.CdnRequests(), 0) << c.what << server.RequestSummary();
  }
}

// A downloaded version record: ab_url and app_url must be web addresses, md5file a plain file name.
// The MD5 list is never asked for.
TEST_F(HostileAnswersTest, VersionRecordsThatPointAtTheDisk) {
  const struct {
    std::string what;
    std::string key;
    std::string value;
  } cases[] = {
      {"ab_url is a file location", "ab_url", "file://" + Local().string()},
      {"ab_url without a scheme", "ab_url", Local().string()},
      {"app_url is a file location", "app_url", "file:///etc/passwd"},
      {"md5file climbs out of the bundle folder", "md5file", "../../../x!MD5File.bytes"},
  };
  for (const auto& c : cases) {
    const std::string name = ServeRecord([&](nlohmann::ordered_json& r) { r[c.key] = c.value; });
    const HostRun run = ExpectRefused(c.what, kVersionUnreadable);
    EXPECT_EQ(run.CountLogStartingWith("[error] version record refused: " + c.key + " "), 1) << c.what << run.Describe();
    EXPECT_EQ(server.CdnRequests(), 1) << c.what << server.RequestSummary();  // the record only
  }
}

const std::string kTail = "PAST-THE-CAP";
const std::string kBig = std::string(100 * 1024, ' ') + kTail;

// A 100 KiB endpoint answer is past its cap: a network error (VersionCheckFailed). Nothing of it reaches the log or
// standard error. (A version file past its cap, or redirected into the disk, fails the same way:
// tests/framework/capped_answers_test.cpp, without the three retries a second apart.)
TEST_F(HostileAnswersTest, EndpointAnswerPastItsCap) {
  EndpointAnswer answer = content.BCurrent();
  answer.body = "{\"ok\":true,\"pad\":\"" + kBig + "\"}";
  server.Reset(answer);
  // Without --quiet, so that standard error is seen too.
  std::vector<std::string> argv = HostArgs({}, 10);
  argv.erase(std::find(argv.begin(), argv.end(), "--quiet"));
  const fs::path log = *(std::find(argv.begin(), argv.end(), "--log") + 1);
  const HostRun run = HostProcess(argv, log, dir / "run-loud.out", dir / "run-loud.err").Finish(std::chrono::seconds(20));
  ASSERT_FALSE(run.log.empty());
  ASSERT_EQ(run.Dialogs().size(), 1u) << run.Describe();
  EXPECT_EQ(run.Dialogs()[0].message, kVersionFailed);
  EXPECT_TRUE(run.HasLog("[info] Answer larger than " + std::to_string(kCap) + " bytes")) << run.Describe();
  for (const std::string& line : run.log) EXPECT_LT(line.size(), 1200u) << line.substr(0, 200);
  EXPECT_EQ(run.err.find(kTail), std::string::npos);
  EXPECT_EQ((run.out + ReadFile(log)).find(kTail), std::string::npos);
  ExpectInstalled(content.a);
}

// MD5 lists: a name too long to be a path, or one that climbs out, refuses the list before anything
// of it is fetched; a list past its cap fails as a network error.
TEST_F(HostileAnswersTest, Md5ListsThatCannotBeInstalled) {
  const ListedFile& first = content.b.files.front();
  const std::string good = first.name + "|" + first.md5 + "|" + std::to_string(first.size) + "\n";
  const struct {
    std::string what;
    std::string list;
  } cases[] = {
      {"a 5,000-character name", good + std::string(5000, 'n') + ".assetbundle|" + first.md5 + "|1\n"},
      {"a segment of 256 bytes", good + "ui/" + std::string(256, 's') + "|" + first.md5 + "|1\n"},
      {"a control character", good + "ui/\x1b[2Jx.assetbundle|" + first.md5 + "|1\n"},
      {"a name climbing out", good + "../../outside.assetbundle|" + first.md5 + "|1\n"},
      {"past the cap of 4 MiB", good + std::string(4 * 1024 * 1024, '\n')},
  };
  for (const auto& c : cases) {
    const std::string listName = ServeList(c.list);
    ExpectRefused(c.what, kListFailed);
    EXPECT_EQ(server.Requests(listName), 1) << c.what << server.RequestSummary();
  }
}

// A patched entry module that tries to run a command, write a file and load a native library: each
// is a logged script error, nothing runs, and the start-up still reaches the login scene.
TEST_F(HostileAnswersTest, PatchedScriptsCannotReachOutsideTheGame) {
  const fs::path marker = dir / "marker.txt";
  const fs::path source = dir / "content-c";
  fs::copy(content.contentB, source, fs::copy_options::recursive);
  const fs::path entry = source / "GameScripts/Lumo/HotfixMain.lua.txt";
  const std::string original = ReadFile(entry);
  std::ofstream(entry, std::ios::binary | std::ios::trunc)
      << "for _, attempt in ipairs({\n"
      << "  function() os.execute('touch " + marker.string() + "') end,\n"
      << "  function() io.open('" + marker.string() + "', 'w'):write('x') end,\n"
      << "  function() package.loadlib('libc.so.6', 'system') end,\n"
      << "}) do print('sandbox: ' .. tostring(select(2, pcall(attempt)))) end\n"
      << original;
  const fs::path out = dir / "out-c";
  ToolRun build = RunTool({ContentToolExe(), "build", source.string(), out.string(), "--version", "1.0.2", "--ab-url", server.Url()},
                          dir.Path());
  ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
  ToolRun publish = RunTool({ContentToolExe(), "publish", out.string(), content.cdn.string(), "--platform", kPlatform,
                             "--url", server.Url()},
                            dir.Path());
  ASSERT_EQ(publish.exitCode, 0) << publish.out << publish.err;
  const ContentBuild c = ContentBuild::Published(out / "AssetBundles", content.cdn);
  EndpointAnswer answer = content.BCurrent();
  answer.version = c.versionName;
  server.Reset(answer);

  const HostRun run = RunHost();
  ASSERT_TRUE(run.ReachedLogin()) << run.Describe();
  EXPECT_TRUE(run.Dialogs().empty()) << run.out;
  ExpectInstalled(c);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(run.CountLogStartingWith("[info] sandbox: Lumo/HotfixMain.lua.txt:"), 3) << run.Describe();
  int named = 0;
  for (const std::string& line : run.log)
    for (const std::string member : {"os.execute", "io.open", "package.loadlib"})
      named += line.starts_with("[info] sandbox: ") && line.find(member + " is not available to scripts") != std::string::npos;
  EXPECT_EQ(named, 3) << run.Describe();
  EXPECT_EQ(run.LoginFact("content"), "B");
}

}  // namespace
}  // namespace holdfasts::e2e

/*
 * Drives the real runner against a local HTTP server and turns what it leaves behind into values a
 * test can check. Shared content is built once, by copying the sample scripts, building and
 * publishing them with the content tool, and kept in one slot until the test program ends. A test
 * then resets the server, starts the runner as a child process with its own log and output files,
 * and reads those files after the process has ended. The server's handlers run on other threads,
 * so its rules, counts and request lines are shared under one mutex, with a condition variable to
 * signal new requests and released answers. The parsers for dialogs, descriptions and login facts
 * work on the saved text alone.
 */
#include "tests/e2e/e2e_fixture.h"

#include <openssl/evp.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/image/png_codec.h"

namespace holdfasts::e2e {

using namespace std::chrono_literals;
using holdfasts::test::ChildProcess;
using holdfasts::test::ReadFileText;

std::string SizeHintText(const std::string& size) {
  return "本次更新文件约为" + size + ",点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。";
}

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest sets length to 16 for MD5, so the loop below gives 32 digits. A byte 0xAF becomes
  // "a" from its high four bits and then "f" from its low four.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string ReadFile(const fs::path& path) { return ReadFileText(path); }

nuvo::Bitmap ReadPicture(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::string error;
  std::optional<nuvo::Bitmap> image =
      nuvo::PngCodec::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &error);
  // EXPECT_TRUE records the failure and carries on, so a value must still be returned; ASSERT_TRUE
  // could not be used in a function that returns something.
  EXPECT_TRUE(image) << path << ": " << error;
  return image.value_or(nuvo::Bitmap(1, 1));
}

namespace {

// Empty lines are kept, because the dialog parser needs them in messages. A last line without a
// newline still counts, and empty text gives no lines at all.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline removes only the "\n", so a "\r\n" ending would leave a "\r" that breaks the exact
    // comparisons made on these lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// Empty fields are kept: "a||b" gives "a", "" and "b", and a line without the separator gives one
// field.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto at = line.find(separator, start);
    // On the last field `at` is npos, and the huge count that results makes substr take everything
    // up to the end of the line.
    fields.push_back(line.substr(start, at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

// Throws when `from` is missing, so a changed source script stops the set-up instead of leaving
// the text as it was. Only the first match is replaced.
void ReplaceOnce(std::string& text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("text to replace not found: " + std::string(from));
  text.replace(at, from.size(), to);
}

// Quotes and backslashes are the only characters escaped, so the text must hold no control
// characters such as a newline.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Stream formatting drops trailing zeros: 30.0 becomes "30" and 2.5 becomes "2.5", where
// std::to_string would give "30.000000".
std::string Seconds(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

}  // namespace

// A line reads name|digest|size, and fields after the third are ignored. Order is kept, which
// Patch() relies on. A line with fewer fields throws, and so does a size that std::stoi cannot
// read.
std::vector<ListedFile> ParseMd5List(const std::string& text) {
  std::vector<ListedFile> files;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    const auto fields = SplitFields(line, '|');
    if (fields.size() < 3) throw std::runtime_error("bad MD5 list line: " + line);
    files.push_back({fields[0], fields[1], std::stoi(fields[2])});
  }
  return files;
}

// The version name is computed from the text just read, not looked up, so it fits the record as it
// stands in this folder. Published() replaces both when the published record differs.
ContentBuild ContentBuild::Read(const fs::path& bundles) {
  ContentBuild build;
  build.bundles = bundles;
  build.versionText = ReadFileText(bundles / "version.txt");
  build.versionName = Md5Hex(build.versionText) + "!version.txt";
  build.md5ListText = ReadFileText(bundles / "MD5File.bytes");
  build.files = ParseMd5List(build.md5ListText);
  if (build.versionText.empty() || build.files.empty())
    throw std::runtime_error("not a content build: " + bundles.string());
  return build;
}

// An ordered_json keeps the keys in file order and dump() writes them without spacing, so two
// records compare equal when they differ only in white space or in the two erased keys. Another
// key order makes them differ. Text that is not JSON throws.
std::string ContentBuild::BaseRecord(const std::string& versionText) {
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(versionText);
  record.erase("compression");
  record.erase("deltas");
  return record.dump();
}

// The digest in a published file name cannot be foretold from the build folder, since publishing
// may add keys to the record. The match is therefore made on BaseRecord. The file list and its
// text still come from `bundles`.
ContentBuild ContentBuild::Published(const fs::path& bundles, const fs::path& cdn) {
  ContentBuild build = Read(bundles);
  const std::string base = BaseRecord(build.versionText);
  // This starting value is the clock's epoch, which need not lie before real file times. The test
  // of `found` below therefore accepts the first match whatever its time.
  fs::file_time_type newest{};
  std::string found;
  for (const auto& entry : fs::directory_iterator(cdn / "AssetBundles" / kPlatform)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with("!version.txt")) continue;
    const std::string text = ReadFileText(entry.path());
    if (BaseRecord(text) != base || (!found.empty() && entry.last_write_time() < newest)) continue;
    newest = entry.last_write_time();
    found = name;
    build.versionText = text;
  }
  if (found.empty()) throw std::runtime_error("the build " + bundles.string() + " is not published in " + cdn.string());
  build.versionName = found;
  return build;
}

// The reference points into `files`, so it lasts only as long as this build and its list stay
// unchanged. An unlisted name throws.
const ListedFile& ContentBuild::File(std::string_view name) const {
  for (const ListedFile& file : files)
    if (file.name == name) return file;
  throw std::runtime_error("not listed: " + std::string(name));
}

// "ui/login.assetbundle" with digest d becomes "ui/d!login.assetbundle"; a name without a folder
// becomes just "d!name". The result is also the key that SetRule() and Requests() expect.
std::string CdnName(const ListedFile& file) {
  const auto slash = file.name.rfind('/');
  if (slash == std::string::npos) return file.md5 + "!" + file.name;
  return file.name.substr(0, slash + 1) + file.md5 + "!" + file.name.substr(slash + 1);
}

// ---------------------------------------------------------------- the fake update server

FakeUpdateServer::FakeUpdateServer(fs::path cdnRoot) : cdnRoot_(std::move(cdnRoot)) {
  http_.Routes().Post(kEndpointPath, [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
  http_.Routes().Get(R"(/AssetBundles/.*)", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
}

// Held answers are released first so that a waiting handler need not sit out its time limit.
// Stop() is called here because mutex_ and changed_ are declared after http_ and so are destroyed
// before it, while a running handler would still use them.
FakeUpdateServer::~FakeUpdateServer() {
  ReleaseHeld();
  http_.Stop();
}

void FakeUpdateServer::Start() { http_.Start(); }

void FakeUpdateServer::Reset(EndpointAnswer answer) {
  std::lock_guard lock(mutex_);
  // The flag stays true until SetRule() adds a rule with `hold`.
  released_ = true;  // answers still held from an earlier test go out now
  changed_.notify_all();
  endpoint_ = std::move(answer);
  rules_.clear();
  counts_.clear();
  requests_.clear();
}

void FakeUpdateServer::SetEndpoint(EndpointAnswer answer) {
  std::lock_guard lock(mutex_);
  endpoint_ = std::move(answer);
}

void FakeUpdateServer::SetRule(const std::string& cdnName, FileRule rule) {
  std::lock_guard lock(mutex_);
  // One flag serves all held names, so a new holding rule also closes the gate again for holding
  // rules that ReleaseHeld() had opened.
  if (rule.hold) released_ = false;
  rules_[cdnName] = std::move(rule);
}

void FakeUpdateServer::ReleaseHeld() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

int FakeUpdateServer::EndpointRequests() const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(kEndpointPath);
  return it == counts_.end() ? 0 : it->second;
}

int FakeUpdateServer::Requests(const std::string& cdnName) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(cdnName);
  return it == counts_.end() ? 0 : it->second;
}

// Sums whatever is counted under a key other than the endpoint's. That takes in requests answered
// with 404 and paths under /AssetBundles/ for another platform.
int FakeUpdateServer::CdnRequests() const {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [path, count] : counts_)
    if (path != kEndpointPath) total += count;
  return total;
}

std::string FakeUpdateServer::RequestSummary() const {
  std::lock_guard lock(mutex_);
  std::string out = "requests seen by the fake server:\n";
  for (const std::string& line : requests_) out += "  " + line + "\n";
  return out;
}

// Answer() counts a request on arrival, before it waits on a holding rule, so a test can wait here
// for a download to be under way and only then act. The count starts from the last Reset(), and
// requests already seen count too.
bool FakeUpdateServer::WaitForRequests(const std::string& cdnName, int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    const auto it = counts_.find(cdnName);
    return it != counts_.end() && it->second >= count;
  });
}

void FakeUpdateServer::Answer(const httplib::Request& req, httplib::Response& res) {
  const std::string prefix = std::string("/AssetBundles/") + kPlatform + "/";
  // Held for the whole answer except while waiting on a holding rule, so the count, the rule and
  // the logged line belong together.
  std::unique_lock lock(mutex_);
  if (req.path == kEndpointPath) {
    ++counts_[kEndpointPath];
    changed_.notify_all();
    const EndpointAnswer& a = endpoint_;
    res.status = a.status;
    if (a.body) {
      res.set_content(*a.body, "application/json");
    } else {
      res.set_content("{\"ok\":true,\"version\":" + JsonText(a.version) + ",\"url\":" + JsonText(a.url) +
                          ",\"minimumVer\":" + std::to_string(a.minimumVer) +
                          ",\"permissionsVer\":" + std::to_string(a.permissionsVer) + "}",
                      "application/json");
    }
    requests_.push_back("POST " + req.path + " -> " + std::to_string(res.status));
    return;
  }

  // A path outside this platform's folder leaves the name empty. It is then counted under its full
  // path and ends as 404, unless a rule is set for the empty name.
  const std::string name = req.path.starts_with(prefix) ? req.path.substr(prefix.size()) : std::string();
  const int seen = ++counts_[name.empty() ? req.path : name];
  changed_.notify_all();
  auto rule = rules_.find(name);
  if (rule != rules_.end() && rule->second.hold) {
    // The wait gives up the mutex, so other requests, SetRule() and Reset() go on meanwhile. When
    // the time runs out, the answer is sent as if it had been released.
    changed_.wait_for(lock, 20s, [this] { return released_; });
    // The rules may have been replaced (the next test's Reset) while this answer was held.
    rule = rules_.find(name);
  }
  const std::string range = req.has_header("Range") ? " [Range: " + req.get_header_value("Range") + "]" : "";
  // `seen` already includes this request: with failures = 2, requests 1 and 2 fail and request 3
  // is served. The count is the one taken before any hold, so later requests do not change the
  // outcome.
  const bool failing = rule != rules_.end() && (rule->second.failures < 0 || seen <= rule->second.failures);
  // The name is appended to a path on disk below, so one containing ".." is refused, and an empty
  // one would stand for the folder itself.
  const bool safe = !name.empty() && name.find("..") == std::string::npos;
  const fs::path file = cdnRoot_ / "AssetBundles" / kPlatform / name;
  if (failing && rule->second.cutAfter && safe && fs::is_regular_file(file)) {
    // The whole length announced, then only the first bytes: the connection breaks.
    auto bytes = std::make_shared<std::string>(ReadFileText(file));
    // A limit beyond the file's size is lowered to that size, and the file then goes out whole.
    const std::size_t cut = std::min(*rule->second.cutAfter, bytes->size());
    // The provider runs after this handler has returned, so the lambda shares ownership of the
    // bytes instead of pointing to a local.
    res.set_content_provider(bytes->size(), "application/octet-stream",
                             [bytes, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // For a 100-byte file cut after 10, the first call sends bytes 0 to
                               // 9 and the next one, at offset 10, returns false. The library then
                               // drops the connection with 90 announced bytes unsent. A cut of 0
                               // fails on the first call.
                               if (offset >= cut) return false;
                               sink.write(bytes->data() + offset, cut - offset);
                               return true;
                             });
    requests_.push_back("GET " + req.path + range + " -> cut after " + std::to_string(cut) + " bytes");
    return;
  }
  if (failing) {
    res.status = rule->second.status;
    res.set_content("failure set by the test", "text/plain");
  } else if (rule != rules_.end() && rule->second.body) {
    res.status = 200;
    res.set_content(*rule->second.body, "application/octet-stream");
  } else if (safe && fs::is_regular_file(file)) {
    // The status is left to the server library: 200, or 206 (416) for a byte range, as a CDN does.
    res.set_content(ReadFileText(file), "application/octet-stream");
  } else {
    res.status = 404;
    res.set_content("no such file", "text/plain");
  }
  // For a file from the tree the status is still unset here, since the library picks it after the
  // handler returns. The log line can therefore only name the possible values.
  const std::string status = res.status > 0 ? std::to_string(res.status) : range.empty() ? "200" : "206 or 416";
  requests_.push_back("GET " + req.path + range + " -> " + status);
}

// ---------------------------------------------------------------- tools and shared content

std::string HostExe() { return HOLDFASTS_BINARY_DIR "/app/holdfasts"; }
// HOLDFASTS_BINARY_DIR must be a string literal, because it is joined to the path at compile time.
std::string ContentToolExe() { return HOLDFASTS_BINARY_DIR "/tools/content/holdfasts-content"; }
std::string ServerExe() { return HOLDFASTS_BINARY_DIR "/tools/server/holdfasts-server"; }

ToolRun RunTool(const std::vector<std::string>& argv, const fs::path& workDir) {
  return holdfasts::test::RunProgram(argv, workDir);
}

namespace {

// For set-up steps that later ones build on: a non-zero exit throws with the command and its
// output, where RunTool() leaves the exit code to the caller.
void MustRun(const std::vector<std::string>& argv, const fs::path& workDir) {
  const ToolRun run = RunTool(argv, workDir);
  if (run.exitCode != 0) {
    std::string command;
    for (const auto& a : argv) command += a + " ";
    throw std::runtime_error("failed (" + std::to_string(run.exitCode) + "): " + command + "\n" + run.out + run.err);
  }
}

// The slot is a static inside a function so that Get() can fill it and TearDown() can empty it
// without depending on the order in which globals are set up.
std::unique_ptr<SharedContent>& SharedSlot() {
  static std::unique_ptr<SharedContent> shared;
  return shared;
}

// Builds the shared content before the first test and removes it after the last.
class SharedContentEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SharedContent::Get(); }
  // Emptying the slot here stops the server and drops the shared folders while the program is
  // still running normally, not during the destruction of statics.
  void TearDown() override { SharedSlot().reset(); }
};

// The initialiser runs before main(), which registers the environment in time for the test run.
// GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kSharedEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedContentEnvironment);

}  // namespace

// The slot is filled only at the very end. If a step throws, the half-built content is destroyed
// and a later call starts afresh.
SharedContent& SharedContent::Get() {
  std::unique_ptr<SharedContent>& slot = SharedSlot();
  if (slot) return *slot;
  // A dialog's "确定" may open a page: with no display the engine only logs the address.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  auto shared = std::make_unique<SharedContent>();
  SharedContent& s = *shared;
  const fs::path source = fs::path(HOLDFASTS_SOURCE_DIR) / "content";
  s.contentA = s.root / "content-a";
  s.contentB = s.root / "content-b";
  fs::copy(source, s.contentA, fs::copy_options::recursive);
  fs::copy(source, s.contentB, fs::copy_options::recursive);
  const fs::path config = s.contentB / "GameScripts/Lumo/Config.lua.txt";
  std::string script = ReadFileText(config);
  // This one line is what makes the two builds differ; the script's new digest puts it in the
  // patch.
  ReplaceOnce(script, "contentVersion = \"A\"", "contentVersion = \"B\"");
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before the content tool reads it.
  std::ofstream(config, std::ios::binary | std::ios::trunc) << script;

  s.cdn = s.root / "cdn";
  fs::create_directories(s.cdn);
  s.server = std::make_unique<FakeUpdateServer>(s.cdn);
  // The server must be running before the builds, because its address is passed to both of them
  // and to the publish.
  s.server->Start();
  const std::string base = s.server->Url();

  s.package = s.root / "package";
  const fs::path outB = s.root / "out-b";
  MustRun({ContentToolExe(), "build", s.contentA.string(), s.package.string(), "--version", "1.0.0", "--ab-url", base},
          s.root.Path());
  MustRun({ContentToolExe(), "build", s.contentB.string(), outB.string(), "--version", "1.0.1", "--ab-url", base},
          s.root.Path());
  // Plain files only: the tests on this tree set rules for the plain files' addresses (the compressed
  // files and deltas are tested through the real server, delivery_test.cpp).
  MustRun({ContentToolExe(), "publish", outB.string(), s.cdn.string(), "--platform", kPlatform, "--url", base,
           "--no-compression"},
          s.root.Path());
  s.a = ContentBuild::Read(s.package / "AssetBundles");
  // B is read back from the CDN tree because the endpoint has to name the file the publish wrote,
  // which may differ from the record in the build folder.
  s.b = ContentBuild::Published(outB / "AssetBundles", s.cdn);
  if (!fs::is_regular_file(s.cdn / "AssetBundles" / kPlatform / s.b.versionName))
    throw std::runtime_error("publish did not write " + s.b.versionName);
  // With an empty patch, tests that expect a download would have nothing to fetch, so set-up stops
  // here.
  if (s.Patch().empty()) throw std::runtime_error("content A and B do not differ");
  slot = std::move(shared);
  return *slot;
}

EndpointAnswer SharedContent::BCurrent() const {
  EndpointAnswer answer;
  answer.version = b.versionName;
  answer.url = server->Url();
  return answer;
}

// Nothing here publishes A to the CDN tree; its name comes from the record in the package.
EndpointAnswer SharedContent::ACurrent() const {
  EndpointAnswer answer;
  answer.version = a.versionName;
  answer.url = server->Url();
  return answer;
}

// Compares digests, not sizes. Files that A lists and B does not are left out, since there is
// nothing to download for them.
std::vector<ListedFile> SharedContent::Patch() const {
  std::vector<ListedFile> patch;
  for (const ListedFile& file : b.files) {
    const auto old = std::find_if(a.files.begin(), a.files.end(), [&](const ListedFile& f) { return f.name == file.name; });
    if (old == a.files.end() || old->md5 != file.md5) patch.push_back(file);
  }
  return patch;
}

// ---------------------------------------------------------------- what a run left behind

std::vector<Dialog> HostRun::Dialogs() const {
  std::vector<Dialog> dialogs;
  const std::vector<std::string> lines = SplitLines(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The length test is needed because "== ==" has 5 characters and meets both other conditions
    // with one shared space; size - 6 would then wrap around.
    if (!(line.size() >= 6 && line.starts_with("== ") && line.ends_with(" =="))) continue;
    Dialog dialog;
    // Cuts three bytes from either end: "== 提示 ==" is 12 bytes long and leaves the 6 bytes of the
    // title.
    dialog.title = line.substr(3, line.size() - 6);
    std::size_t j = i + 1;
    std::vector<std::string> message;
    for (; j < lines.size() && !lines[j].starts_with("buttons:") && !lines[j].starts_with("(the dialog"); ++j)
      message.push_back(lines[j]);
    for (std::size_t k = 0; k < message.size(); ++k) dialog.message += (k ? "\n" : "") + message[k];
    if (j < lines.size() && lines[j].starts_with("buttons:")) {
      dialog.buttons = lines[j].substr(std::string_view("buttons:").size());
      const auto first = dialog.buttons.find_first_not_of(' ');
      dialog.buttons = first == std::string::npos ? "" : dialog.buttons.substr(first);
      ++j;
    }
    // Skips notes in parentheses that stand between the buttons and the answer.
    for (; j < lines.size() && lines[j].starts_with("("); ++j) {
    }
    if (j < lines.size() && lines[j].starts_with("answer: ")) dialog.answer = lines[j].substr(8);
    dialogs.push_back(std::move(dialog));
    i = j;
  }
  return dialogs;
}

bool HostRun::HasLog(std::string_view line) const { return FindLog(line) >= 0; }

int HostRun::CountLog(std::string_view line) const {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

int HostRun::CountLogStartingWith(std::string_view prefix) const {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// A negative `from` counts as 0, and one past the end gives -1. Passing the previous result plus
// one finds the next equal line, which lets a test check the order of messages.
int HostRun::FindLog(std::string_view line, int from) const {
  for (int i = std::max(from, 0); i < static_cast<int>(log.size()); ++i)
    if (log[static_cast<std::size_t>(i)] == line) return i;
  return -1;
}

bool HostRun::ReachedLogin() const { return HasLog("[info] Scene loaded: LogInScene"); }

// A line such as "Login screen (content B): X=1 Y=2" gives content = "B", X = "1" and Y = "2".
// Only the first complete line is used, and the map is empty when there is none.
std::map<std::string, std::string> HostRun::LoginFacts() const {
  static constexpr std::string_view kMarker = "Login screen (content ";
  std::map<std::string, std::string> facts;
  for (const std::string& line : log) {
    const auto at = line.find(kMarker);
    if (at == std::string::npos) continue;
    const auto close = line.find("): ", at);
    if (close == std::string::npos) continue;
    const std::size_t start = at + kMarker.size();
    facts["content"] = line.substr(start, close - start);
    // Skips the three characters of "): ". The rest is split at white space, so a value ends at
    // its first space.
    std::istringstream words(line.substr(close + 3));
    for (std::string word; words >> word;) {
      // Splits at the first "=", so a value may itself contain that sign. Words without one are
      // passed over.
      const auto eq = word.find('=');
      if (eq != std::string::npos) facts[word.substr(0, eq)] = word.substr(eq + 1);
    }
    break;
  }
  return facts;
}

std::string HostRun::LoginFact(const std::string& key) const {
  const auto facts = LoginFacts();
  const auto it = facts.find(key);
  return it == facts.end() ? "(not logged)" : it->second;
}

// Goes through the output once, leaving out whole dialogs from the title line to the answer line,
// so their messages are not taken for descriptions.
std::vector<std::string> HostRun::Descriptions() const {
  std::vector<std::string> descriptions;
  const std::vector<std::string> lines = SplitLines(out);
  bool inDialog = false;
  for (const std::string& line : lines) {
    if (line.starts_with("== ") && line.ends_with(" ==")) {
      inDialog = true;
      continue;
    }
    if (inDialog) {
      if (line.starts_with("answer: ")) inDialog = false;
      continue;
    }
    // Progress lines: the bar "[##....] 37%" or a bare percentage.
    if (line.empty() || line.starts_with("[") || line.ends_with("%") || line.starts_with("(")) continue;
    // Only neighbours are merged: A, A, B, A gives A, B, A. A description printed again after a
    // dialog counts as a neighbour, because the dialog's lines were skipped.
    if (descriptions.empty() || descriptions.back() != line) descriptions.push_back(line);
  }
  static const std::set<std::string> kPhases = {"正在初始化场景", "获取版本文件", "获取补丁列表", "更新资源文件",
                                                "加载资源文件"};
  // Only the first entry is checked, so an unknown caption later in the run stays in the list and
  // shows up in a comparison.
  if (!descriptions.empty() && !kPhases.contains(descriptions.front())) descriptions.erase(descriptions.begin());
  return descriptions;
}

std::string HostRun::Describe() const {
  std::string text = "exit code " + std::to_string(exitCode) + "\n--- standard output\n" + out;
  if (!err.empty()) text += "--- standard error\n" + err;
  text += "--- log (" + std::to_string(log.size()) + " lines)\n";
  for (const std::string& line : log) text += line + "\n";
  return text;
}

// ---------------------------------------------------------------- the runner

HostProcess::HostProcess(std::vector<std::string> argv, fs::path logFile, fs::path outFile, fs::path errFile)
    : logFile_(std::move(logFile)), outFile_(std::move(outFile)), errFile_(std::move(errFile)),
      child_(std::move(argv), outFile_, errFile_) {}

// Reads the whole log again on each round. The text is looked for before the deadline is checked,
// so even a timeout of zero gets one look.
bool HostProcess::WaitForLog(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ReadFileText(logFile_).find(text) != std::string::npos) return true;
    if (!child_.Running() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

// Waits up to 10 s for the process to end, so that a test does not go on to use the data folder
// while the runner may still be writing to it.
void HostProcess::Kill() {
  child_.Signal(SIGKILL);
  child_.Wait(10s);
}

HostRun HostProcess::Finish(std::chrono::milliseconds timeout) {
  HostRun run;
  std::optional<int> status = child_.Wait(timeout);
  // No status means the process outlived the timeout; it is then terminated, and the code from
  // that becomes the exit code. The files are read only afterwards, so they hold the complete
  // output.
  run.exitCode = status ? *status : child_.Terminate(2s);
  run.out = ReadFileText(outFile_);
  run.err = ReadFileText(errFile_);
  run.log = SplitLines(ReadFileText(logFile_));
  return run;
}

// `dir` is declared before `data`, so the folder exists when the path is formed. The reset clears
// what an earlier test set on the shared server and makes B the current version, so a run from
// packaged A finds an update by default.
E2eTest::E2eTest() : content(SharedContent::Get()), server(*content.server), data(dir / "data") {
  server.Reset(content.BCurrent());
}

// Also sets lastLog_, lastOut_ and lastErr_, which StartHost() reads, so it has to be called once
// for each run. The data folder stays the same, and a second run in a test starts from what the
// first one installed.
std::vector<std::string> E2eTest::HostArgs(const std::vector<std::string>& extra, double timeoutSeconds) {
  ++runs_;
  const std::string stem = "run-" + std::to_string(runs_);
  lastLog_ = dir / (stem + ".log");
  lastOut_ = dir / (stem + ".out");
  lastErr_ = dir / (stem + ".err");
  std::vector<std::string> argv = {HostExe(),
                                   "--data", data.string(),
                                   "--package", content.package.string(),
                                   "--server", server.Url(),
                                   "--scene", "Launch",
                                   "--until-scene", "LogInScene",
                                   "--timeout", Seconds(timeoutSeconds),
                                   "--log", lastLog_.string(),
                                   "--quiet",
                                   "--answer", "cancel"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

HostRun E2eTest::RunHost(const std::vector<std::string>& extra, double timeoutSeconds) {
  auto host = StartHost(extra, timeoutSeconds);
  // Allows 10 s more than the runner's own limit, 40000 ms for the default of 30 s, so a hanging
  // run normally ends by itself and reports its own exit code before Finish() steps in.
  return host->Finish(std::chrono::milliseconds(static_cast<int>(timeoutSeconds * 1000) + 10000));
}

std::unique_ptr<HostProcess> E2eTest::StartHost(const std::vector<std::string>& extra, double timeoutSeconds) {
  // Kept as a separate statement because HostArgs() sets the paths passed below, and the order in
  // which a call's arguments are evaluated is not fixed.
  std::vector<std::string> argv = HostArgs(extra, timeoutSeconds);
  return std::make_unique<HostProcess>(std::move(argv), lastLog_, lastOut_, lastErr_);
}

std::vector<std::string> E2eTest::InstalledFiles() const {
  std::vector<std::string> files;
  // A run that installed nothing may leave no such folder; that counts as an empty list, where the
  // iterator would throw.
  if (!fs::is_directory(Installed())) return files;
  for (auto it = fs::recursive_directory_iterator(Installed()); it != fs::recursive_directory_iterator(); ++it) {
    // The host's own bookkeeping (staged downloads, the replaced files kept for a fallback) is no
    // part of the install.
    if (it->is_directory() && it->path().filename() == ".patch") {
      // Without this call the iterator would still go down into the folder, since `continue` skips
      // only the folder's own entry.
      it.disable_recursion_pending();
      continue;
    }
    // generic_string() gives forward slashes, as in the names of the MD5 list, so both can be
    // compared as text.
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), Installed()).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void E2eTest::ExpectInstalled(const ContentBuild& build) const {
  // The list and the version record are added by hand to the listed names. Both sides are sorted,
  // so the comparison shows missing files as well as extra ones.
  std::vector<std::string> expected = {"MD5File.bytes", "version.txt"};
  for (const ListedFile& file : build.files) expected.push_back(file.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(InstalledFiles(), expected);
  // The record as published, or the build's own (the publish adds its compression and deltas keys).
  EXPECT_EQ(ContentBuild::BaseRecord(ReadFileText(Installed("version.txt"))), ContentBuild::BaseRecord(build.versionText));
  EXPECT_EQ(ReadFileText(Installed("MD5File.bytes")), build.md5ListText);
  // Goes through the installed list, so the files on disk are checked against the list lying
  // beside them. The checks above do not end the function, and one failure still lets the others
  // report.
  for (const ListedFile& file : ParseMd5List(ReadFileText(Installed("MD5File.bytes"))))
    EXPECT_EQ(Md5Hex(ReadFileText(Installed(file.name))), file.md5) << file.name;
  const ToolRun verify = RunTool({ContentToolExe(), "verify", Installed().string()}, dir.Path());
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
}

}  // namespace holdfasts::e2e

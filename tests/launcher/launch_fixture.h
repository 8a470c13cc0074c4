#pragma once
// Fixture of the in-process launcher tests: a clean engine with the component types the runner
// registers, the real "Launch" scene document, temporary packaged and writable data folders, and an
// update server with its CDN on 127.0.0.1 whose answers each test sets. The patch screen (labels,
// bar, notice dialog) is read at the end of every frame, before a pending scene load takes it away.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/host_modules.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/core/application.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/frame_loop.h"
#include "engine/core/host_context.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/net/network.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/app_version.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/resource_manager.h"
#include "framework/update_config.h"
#include "launcher/launch.h"
#include "launcher/ui_notice_tip.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace launch_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr const char* kEndpointPath = "/service/newGameVersion/getNewVersion";
inline constexpr const char* kScripts = "gamescripts.assetbundle";
inline constexpr const char* kAssetsMap = "assetsmap_bytes.assetbundle";

// The dialog texts of the start-up.
inline constexpr const char* kVersionFailed = "获取版本文件失败，请检查网络后重试~";  // VersionCheckNoNetwork, VersionCheckFailed
inline constexpr const char* kListFailed = "获取补丁列表文件失败，请检查网络后重试~";  // PatchListNoNetwork, PatchListFailed
inline constexpr const char* kPatchFailed = "获取补丁文件失败，请检查网络后重试~";     // PatchNoNetwork, PatchFileFailed
inline std::string SizeHint(const std::string& size) {
  return "本次更新文件约为" + size + ",点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。";
}

inline std::string Md5(const std::string& bytes) { return GameUtility::MD5FileByContent(bytes); }

// A bundle file named `name` holding one text asset at Assets/Resources/<asset> (a padded text when
// `padTo` asks for a file of at least that many bytes; the length is made even, so that half of it is
// an exact half).
inline std::string MakeBundle(const std::string& name, const std::string& asset, const std::string& text,
                              std::size_t padTo = 0) {
  std::string body = text;
  for (;;) {
    nuvo::AssetBundleWriter writer(name);
    EXPECT_TRUE(writer.AddTextAsset("Assets/Resources/" + asset, body)) << writer.Error();
    std::string error;
    const std::optional<nuvo::Bytes> bytes = writer.Build(&error);
    EXPECT_TRUE(bytes.has_value()) << error;
    if (!bytes) return {};
    std::string file(bytes->begin(), bytes->end());
    if (file.size() >= padTo && (padTo == 0 || file.size() % 2 == 0)) return file;
    const std::size_t missing = file.size() >= padTo ? 1 : padTo - file.size();
    for (std::size_t i = 0; i < missing; ++i) body += static_cast<char>('a' + (body.size() * 7919 % 26));
  }
}

// The scripts asset bundle with an entry module that logs "HotfixMain.Start <tag>".
inline std::string ScriptsBundle(const std::string& tag) {
  return MakeBundle(kScripts, "GameScripts/Lumo/HotfixMain.lua.txt",
                    "HotfixMain = {}\n"
                    "function HotfixMain.Start() print('HotfixMain.Start " + tag + "') end\n"
                    "function HotfixMain.Stop() end\n"
                    "return HotfixMain\n");
}

// One content build made in memory: the files of its bundle folder, its MD5 list and version record.
struct TestContent {
  std::string label;                       // the record's `version`
  std::string abUrl;                       // the record's `ab_url`
  std::map<std::string, std::string> files;  // file name -> bytes
  std::map<std::string, int> listedSizes;    // sizes written into the list instead of the real ones

  // A build with the scripts bundle (logging `tag`) and the assets map bundle.
  static TestContent Base(std::string label, std::string abUrl, const std::string& tag) {
    TestContent c{std::move(label), std::move(abUrl), {}, {}};
    c.files[kScripts] = ScriptsBundle(tag);
    c.files[kAssetsMap] = MakeBundle(kAssetsMap, "AssetsMap.bytes", "gamescripts.assetbundle|GameScripts/Lumo/HotfixMain.lua.txt\n");
    return c;
  }

  int ListedSize(const std::string& name) const {
    const auto it = listedSizes.find(name);
    if (it != listedSizes.end()) return it->second;
    return static_cast<int>((files.at(name).size() + 1023) / 1024);
  }
  std::string Md5List() const {
    std::string text;
    for (const auto& [name, bytes] : files)
      text += name + "|" + Md5(bytes) + "|" + std::to_string(ListedSize(name)) + "\n";
    return text;
  }
  std::string Md5ListName() const { return Md5(Md5List()) + "!MD5File.bytes"; }
  Zel_Framework::AppVersion Record() const {
    return {label, "4", "https://app.example/download", abUrl, Md5ListName()};
  }
  std::string VersionText() const { return Record().ToJson(); }
  std::string VersionName() const { return Md5(VersionText()) + "!version.txt"; }
  // The CDN name of a listed file: the digest and "!" before the file name, after its folders.
  std::string CdnName(const std::string& name) const {
    const auto slash = name.rfind('/');
    const std::string digest = Md5(files.at(name));
    if (slash == std::string::npos) return digest + "!" + name;
    return name.substr(0, slash + 1) + digest + "!" + name.substr(slash + 1);
  }
  // Writes every file, and the list and the record, into `folder`.
  void WriteTo(const fs::path& folder) const {
    for (const auto& [name, bytes] : files) WriteBytes(folder / name, bytes);
    WriteBytes(folder / "MD5File.bytes", Md5List());
    WriteBytes(folder / "version.txt", VersionText());
  }
  static void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

// What the version endpoint answers.
struct EndpointAnswer {
  int status = 200;
  std::string version;  // the current version file's CDN name
  std::string url;
  int minimumVer = 0;
  int permissionsVer = 0;
};

// The update server and the CDN on one loopback port. CDN files live under AssetBundles/Android/ by
// their CDN names; answers can be held part-way through the body until Release().
class UpdateServer {
 public:
  UpdateServer() {
    http_.Routes().Post(kEndpointPath, [this](const httplib::Request&, httplib::Response& res) { AnswerEndpoint(res); });
    http_.Routes().Get(R"(/AssetBundles/Android/(.*))",
                       [this](const httplib::Request& req, httplib::Response& res) { AnswerFile(req.matches[1], res); });
    // Every answer closes its connection, so stopping the server never waits for an idle client.
    http_.Routes().set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
  }
  ~UpdateServer() {
    Release();
    http_.Stop();
  }

  void Start() { http_.Start(); }
  std::string Url() const { return http_.Url(); }

  void SetEndpoint(EndpointAnswer answer) {
    std::lock_guard lock(mutex_);
    endpoint_ = std::move(answer);
  }
  // The endpoint names `content` as current; its files, list and record go onto the CDN.
  void Publish(const TestContent& content) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, bytes] : content.files) files_[content.CdnName(name)] = bytes;
    files_[content.Md5ListName()] = content.Md5List();
    files_[content.VersionName()] = content.VersionText();
    endpoint_ = {200, content.VersionName(), Url(), 0, 0};
  }
  // Runs on the server's thread when a CDN file is asked for, before it is answered.
  // Replaces (or with none, removes) what the CDN serves under `cdnName`.
  void SetFile(const std::string& cdnName, std::optional<std::string> bytes) {
    std::lock_guard lock(mutex_);
    if (bytes) files_[cdnName] = std::move(*bytes);
    else files_.erase(cdnName);
  }
  void OnFileRequest(std::function<void(const std::string& cdnName)> hook) {
    std::lock_guard lock(mutex_);
    onFile_ = std::move(hook);
  }
  // The answer for `cdnName` sends its first `bytes` body bytes, then waits for Release().
  void Hold(const std::string& cdnName, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    holds_[cdnName] = bytes;
    released_ = false;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  int EndpointRequests() const { return Count(kEndpointPath); }
  int Requests(const std::string& cdnName) const { return Count(cdnName); }
  int FileRequests() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : counts_) total += path == kEndpointPath ? 0 : count;
    return total;
  }

 private:
  int Count(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second;
  }
  void AnswerEndpoint(httplib::Response& res) {
    std::lock_guard lock(mutex_);
    ++counts_[kEndpointPath];
    res.status = endpoint_.status;
    res.set_content("{\"ok\":true,\"version\":\"" + endpoint_.version + "\",\"url\":\"" + endpoint_.url +
                        "\",\"minimumVer\":" + std::to_string(endpoint_.minimumVer) +
                        ",\"permissionsVer\":" + std::to_string(endpoint_.permissionsVer) + "}",
                    "application/json");
  }
  void AnswerFile(const std::string& name, httplib::Response& res) {
    std::function<void(const std::string&)> hook;
    std::optional<std::string> body;
    std::optional<std::size_t> hold;
    {
      std::lock_guard lock(mutex_);
      ++counts_[name];
      hook = onFile_;
      if (auto it = files_.find(name); it != files_.end()) body = it->second;
      if (auto it = holds_.find(name); it != holds_.end()) hold = it->second;
    }
    if (hook) hook(name);
    if (!body) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
      return;
    }
    if (!hold) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    auto bytes = std::make_shared<std::string>(std::move(*body));
    const std::size_t heldAt = std::min(*hold, bytes->size());
    res.set_content_provider(bytes->size(), "application/octet-stream",
                             [this, bytes, heldAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               if (offset >= heldAt) {
                                 std::unique_lock lock(mutex_);
                                 changed_.wait_for(lock, 20s, [this] { return released_; });
                               }
                               const std::size_t end = offset < heldAt ? heldAt : bytes->size();
                               const std::size_t n = std::min(length, end - offset);
                               return sink.write(bytes->data() + offset, n);
                             });
  }

  holdfasts::test::TestHttpServer http_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  EndpointAnswer endpoint_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::size_t> holds_;
  std::map<std::string, int> counts_;
  std::function<void(const std::string&)> onFile_;
  bool released_ = true;
};

// The patch screen as it stood at the end of one frame.
struct Screen {
  std::string desc;
  std::string percent;
  float slider = 0;
  bool dialogShown = false;
};

// The notice dialog as the user sees it: its texts and the captions of its visible buttons, in order.
struct DialogView {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};

class LaunchTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The runner's modules; the Launch the scene makes writes into this test's patch screen.
    holdfasts::InitialiseHostModules(update, patchScreen);
    context.paths.application = dir.Path().string();
    context.paths.packaged = Package().string();
    context.paths.writable = Data().string();
    fs::create_directories(Data());
    nuvo::Resources::SetRoot(HOLDFASTS_BINARY_DIR "/app/resources");
    scenes["Launch"] = ReadText(fs::path(HOLDFASTS_SOURCE_DIR) / "app/resources/Scenes/Launch.scene.json");
    scenes["LogInScene"] = R"({"name":"LogInScene","objects":[{"name":"LoginRoot"}]})";
    server.Start();
    update.serverUrl = server.Url();
    hook_ = nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [this] { Observe(); });
  }
  void TearDown() override {
    nuvo::FrameHooks::Remove(hook_);
    server.Release();
    EngineTest::TearDown();
    nuvo::Resources::SetRoot({});
  }

  static std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path Package() const { return dir / "package"; }
  fs::path Data() const { return dir / "data"; }
  // The packaged and the writable bundle folder, or a file in them.
  fs::path Packaged(const std::string& name = {}) const { return Package() / "AssetBundles" / name; }
  fs::path Installed(const std::string& name = {}) const { return Data() / "AssetBundles" / name; }

  // Content A (1.0.0): the scripts bundle, the assets map and two bundles, one in a subfolder.
  TestContent ContentA() const {
    TestContent a = TestContent::Base("1.0.0", server.Url(), "A");
    a.files["a.assetbundle"] = MakeBundle("a.assetbundle", "A/a.txt", "a of A");
    a.files["ui/b.assetbundle"] = MakeBundle("ui/b.assetbundle", "UI/b.txt", "b");
    return a;
  }
  // Content B (1.0.1): A with other scripts and another a.assetbundle; the patch is those two files.
  TestContent ContentB() const {
    TestContent b = ContentA();
    b.label = "1.0.1";
    b.files[kScripts] = ScriptsBundle("B");
    b.files["a.assetbundle"] = MakeBundle("a.assetbundle", "A/a.txt", "a of B");
    return b;
  }

  // Loads the scene "Launch": the launcher starts with the next frame.
  void StartLauncher() {
    ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Launch"));
    nuvo::GameObject* root = nuvo::GameObject::Find("Launch");
    ASSERT_NE(root, nullptr);
    launch = root->GetComponent<Launch>();
    desc_ = root->FindChild("LoadingDesc")->GetComponent<nuvo::Text>();
    percent_ = root->FindChild("LoadingPercent")->GetComponent<nuvo::Text>();
    slider_ = root->FindChild("LoadingBar")->GetComponent<nuvo::Slider>();
    tip_ = root->FindChild("UINoticeTip");
    descRevision_ = desc_->Revision();
    ASSERT_TRUE(launch);
  }

  // One frame; a short sleep lets the loopback server answer between frames.
  void Frame() {
    nuvo::FrameLoop::RunFrame();
    std::this_thread::sleep_for(100us);
  }
  // Runs frames until `done` holds (true) or ten seconds of wall time pass (false).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
    }
    return true;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  bool AtLogin() { return nuvo::SceneManager::Get().ActiveScene().Name() == "LogInScene"; }
  bool DialogShown() const { return tip_ && tip_->ActiveSelf(); }
  // The dialog as shown now (empty when hidden).
  std::optional<DialogView> Dialog() const {
    if (!DialogShown()) return std::nullopt;
    DialogView view;
    view.title = TextAt("BgRoot/BgParent/WinTitle");
    view.message = TextAt("ContentRoot/NoticeInfo");
    for (const char* slot : {"ContentRoot/ButtonOne", "ContentRoot/ButtonTwo", "ContentRoot/ButtonThree"}) {
      nuvo::GameObject* o = tip_->FindDescendant(slot);
      if (o != nullptr && o->ActiveSelf()) view.buttons.push_back(TextAt(std::string(slot) + "/Button/text"));
    }
    return view;
  }
  // Presses the visible button with this caption as a user would; false when there is none.
  bool Press(const std::string& caption) {
    if (!DialogShown()) return false;
    for (const char* slot : {"ContentRoot/ButtonOne", "ContentRoot/ButtonTwo", "ContentRoot/ButtonThree"}) {
      nuvo::GameObject* o = tip_->FindDescendant(slot);
      if (o == nullptr || !o->ActiveSelf() || TextAt(std::string(slot) + "/Button/text") != caption) continue;
      return o->FindChild("Button")->GetComponent<nuvo::Button>()->Click();
    }
    return false;
  }
  // The two-button failure dialog of the start-up with this message.
  static DialogView Failure(const std::string& message) { return {"提示", message, {"取消", "确定"}}; }

  std::string Desc() const { return desc_ ? desc_->GetText() : std::string(); }
  std::string Percent() const { return percent_ ? percent_->GetText() : std::string(); }
  float Slider() const { return slider_ ? slider_->Value() : -1.0f; }

  bool Logged(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second == text; });
  }
  bool LoggedContaining(nuvo::LogType type, const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l.first == type && l.second.find(part) != std::string::npos; });
  }
  std::string LogText() const {
    std::string out;
    for (const auto& [type, text] : lines) out += "[" + std::string(nuvo::Log::TypeName(type)) + "] " + text + "\n";
    return out;
  }

  // The update configuration the launcher is made with, installed for the test (the patch switch
  // and the build's addresses that a test sets end with it).
  nuvo::UpdateConfig update;
  nuvo::UpdateConfig::Use useUpdate{update};
  // The patch screen the launcher writes, as the runner gives it one.
  std::shared_ptr<PatchScreen> patchScreen = std::make_shared<PatchScreen>();
  UpdateServer server;
  holdfasts::test::TempDir dir{"launch"};
  nuvo::Ref<Launch> launch;
  // The patch screen at the end of every frame while the scene "Launch" was loaded.
  std::vector<Screen> screens;
  // Every description the launcher set, in order (a repeat of the same text counts again).
  std::vector<std::string> descriptions;
  // Every message the dialog was shown with, in order.
  std::vector<std::string> dialogMessages;

 private:
  std::string TextAt(const std::string& path) const {
    nuvo::GameObject* o = tip_ ? tip_->FindDescendant(path) : nullptr;
    nuvo::Text* text = o ? o->GetComponent<nuvo::Text>() : nullptr;
    return text ? text->GetText() : std::string("(missing " + path + ")");
  }
  void Observe() {
    if (!desc_) return;
    if (desc_->Revision() != descRevision_) {
      descRevision_ = desc_->Revision();
      descriptions.push_back(desc_->GetText());
    }
    nuvo::GameObject* notice = tip_ ? tip_->FindDescendant("ContentRoot/NoticeInfo") : nullptr;
    nuvo::Text* message = notice ? notice->GetComponent<nuvo::Text>() : nullptr;
    if (message && message->Revision() != messageRevision_) {
      messageRevision_ = message->Revision();
      if (DialogShown()) dialogMessages.push_back(message->GetText());
    }
    screens.push_back({desc_->GetText(), percent_ ? percent_->GetText() : "", slider_ ? slider_->Value() : -1.0f,
                       DialogShown()});
  }

  nuvo::Ref<nuvo::Text> desc_;
  nuvo::Ref<nuvo::Text> percent_;
  nuvo::Ref<nuvo::Slider> slider_;
  nuvo::Ref<nuvo::GameObject> tip_;
  unsigned descRevision_ = 0;
  unsigned messageRevision_ = 0;
  int hook_ = 0;
};

inline bool operator==(const DialogView& a, const DialogView& b) {
  return a.title == b.title && a.message == b.message && a.buttons == b.buttons;
}
inline std::ostream& operator<<(std::ostream& out, const DialogView& d) {
  out << "{" << d.title << " | " << d.message << " |";
  for (const std::string& b : d.buttons) out << " [" << b << "]";
  return out << "}";
}

}  // namespace launch_test

// bench_launcher: the launcher's start-up in a clean engine, against an update server and CDN on
// 127.0.0.1 inside this process, with the real "Launch" scene document and an uncapped frame loop.
//
//   bench_launcher [startup] [patch]     both measurements by default
//     startup [--bundles N] [--runs R]   a later run with nothing to patch and N bundles in the MD5
//                                        list (default 1000): time from loading "Launch" to
//                                        "LogInScene", split into preparation, version check,
//                                        preload and hand-over (median of R runs, default 7)
//     patch [--files N] [--runs R] [--fps F]
//                                        a patch of N files of 16 KiB (default 1000): the patch time
//                                        beside the same N sequential GETs made with nuvo::Http alone,
//                                        the time per file beyond the transfer, and frames per file
//                                        uncapped and with the frame loop capped at F fps (default 240,
//                                        so that a transfer fits in a frame; 0 skips the capped run)
//
// The temporary folders (the writable data folder among them) go under TMPDIR; on a tmpfs the flush
// of every downloaded file to disk, the same on both sides of the patch comparison, drops out.
//
// Phase boundaries come from the launcher's own log lines, seen by a log receiver as they are
// written: "Download Version file" begins the version check; the local version name, logged just before the
// version check reports, begins the preload; the entry module's Stop (printed by the restart of the
// hand-over) begins the hand-over; the scene-loaded callback of "LogInScene" ends it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "app/host_modules.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/core/application.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "framework/app_version.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/update_config.h"
#include "launcher/launch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kEndpointPath = "/service/newGameVersion/getNewVersion";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string Md5(const std::string& bytes) { return GameUtility::MD5FileByContent(bytes); }

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Bundle(const std::string& name, const std::string& asset, const std::string& text) {
  nuvo::AssetBundleWriter writer(name);
  writer.AddTextAsset("Assets/Resources/" + asset, text);
  std::string error;
  const auto bytes = writer.Build(&error);
  if (!bytes) throw std::runtime_error("bundle " + name + ": " + error);
  return {bytes->begin(), bytes->end()};
}

// One content build: its files, MD5 list and version record.
struct Content {
  std::string label;
  std::string abUrl;
  std::map<std::string, std::string> files;

  std::string List() const {
    std::string text;
    for (const auto& [name, bytes] : files)
      text += name + "|" + Md5(bytes) + "|" + std::to_string((bytes.size() + 1023) / 1024) + "\n";
    return text;
  }
  std::string ListName() const { return Md5(List()) + "!MD5File.bytes"; }
  std::string VersionText() const {
    return Zel_Framework::AppVersion{label, "4", "https://app.example/download", abUrl, ListName()}.ToJson();
  }
  std::string VersionName() const { return Md5(VersionText()) + "!version.txt"; }
  std::string CdnName(const std::string& name) const {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return Md5(files.at(name)) + "!" + name;
    return name.substr(0, slash + 1) + Md5(files.at(name)) + "!" + name.substr(slash + 1);
  }
  void InstallTo(const fs::path& bundles) const {
    fs::remove_all(bundles);
    for (const auto& [name, bytes] : files) WriteFile(bundles / name, bytes);
    WriteFile(bundles / "MD5File.bytes", List());
    WriteFile(bundles / "version.txt", VersionText());
  }
};

// The scripts bundle and the assets map, as every content build has them.
Content BaseContent(std::string label, std::string abUrl) {
  Content c{std::move(label), std::move(abUrl), {}};
  c.files["gamescripts.assetbundle"] =
      Bundle("gamescripts.assetbundle", "GameScripts/Lumo/HotfixMain.lua.txt",
             "HotfixMain = {}\nfunction HotfixMain.Start() print('HotfixMain.Start') end\n"
             "function HotfixMain.Stop() print('HotfixMain.Stop') end\nreturn HotfixMain\n");
  c.files["assetsmap_bytes.assetbundle"] =
      Bundle("assetsmap_bytes.assetbundle", "AssetsMap.bytes", "gamescripts.assetbundle|GameScripts/Lumo/HotfixMain.lua.txt\n");
  return c;
}

// The version endpoint and the CDN on one loopback port, served from memory (kept-alive connections).
class Server {
 public:
  Server() {
    server_.Post(kEndpointPath, [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"ok\":true,\"version\":\"" + version_ + "\",\"url\":\"" + Url() +
                          "\",\"minimumVer\":0,\"permissionsVer\":0}",
                      "application/json");
    });
    server_.Get(R"(/AssetBundles/Android/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server_.Get(R"(/plain/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1000000);
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Only between runs, while no request is in flight.
  void Publish(const Content& c) {
    for (const auto& [name, bytes] : c.files) files_[c.CdnName(name)] = bytes;
    files_[c.ListName()] = c.List();
    files_[c.VersionName()] = c.VersionText();
    version_ = c.VersionName();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string version_;
  std::map<std::string, std::string> files_;
};

// A clean engine with the runner's component types, the real "Launch" scene and temporary folders.
class Engine {
 public:
  Engine() {
    // HOLDFASTS_BENCH_LOG=1 shows the log lines (to see why a run did not finish).
    nuvo::Log::SetConsole(std::getenv("HOLDFASTS_BENCH_LOG") != nullptr);
    std::string pattern = (fs::temp_directory_path() / "holdfasts-bench-launcher-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    holdfasts::InitialiseHostModules(update_);
    Zel_Framework::GameConfig::EnablePatch = true;
    nuvo::Application::SetPlatform(nuvo::RuntimePlatform::Android);
    nuvo::Network::SetReachability(nuvo::NetworkReachability::ReachableViaLocalAreaNetwork);
    nuvo::Application::SetDataPath(dir_.string());
    nuvo::Application::SetPackagedDataPath((dir_ / "package").string());
    nuvo::Application::SetWritableDataPath((dir_ / "data").string());
    const std::string launch = ReadFile(fs::path(HOLDFASTS_SOURCE_DIR) / "app/resources/Scenes/Launch.scene.json");
    if (launch.empty()) throw std::runtime_error("the Launch scene document is missing");
    nuvo::SceneManager::Get().SetSceneSource([launch](const std::string& name) -> std::optional<std::string> {
      if (name == "Launch") return launch;
      if (name == "LogInScene") return std::string(R"({"name":"LogInScene","objects":[{"name":"LoginRoot"}]})");
      return std::nullopt;
    });
    nuvo::Time::SetFixedStep(0);
  }
  ~Engine() {
    Reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Bundles() const { return dir_ / "data" / "AssetBundles"; }
  fs::path Dir() const { return dir_; }
  // The update configuration the launcher is made with (installed for the benchmark).
  nuvo::UpdateConfig& Update() { return update_; }
  static void Reset() {
    nuvo::SceneManager::Get().Reset();
    nuvo::RoutineScheduler::Get().StopAll();
    nuvo::ComponentDispatcher::Get().FlushDestroyed();
    nuvo::Application::ResetQuit();
  }

 private:
  nuvo::UpdateConfig update_;
  nuvo::UpdateConfig::Use useUpdate_{update_};
  fs::path dir_;
};

// Times of the log lines and scene loads the benchmarks wait for, taken as they happen.
class Marks {
 public:
  explicit Marks(std::vector<std::string> watched) : watched_(std::move(watched)) {
    receiver_ = nuvo::Log::AddReceiver([this](const std::string& text, const std::string&, nuvo::LogType type) {
      if (type == nuvo::LogType::Error || type == nuvo::LogType::Exception) errors.push_back(text);
      // The last time a line was written (the version name is logged twice in a row on the
      // equal-name road: the answer's, then the local one just before the check reports).
      for (const std::string& w : watched_)
        if (text == w) at[w] = {Clock::now(), nuvo::Time::FrameCount()};
    });
    listener_ = nuvo::SceneManager::Get().AddSceneLoadedListener([this](const std::string& name) {
      if (!at.count("scene:" + name)) at["scene:" + name] = {Clock::now(), nuvo::Time::FrameCount()};
    });
  }
  ~Marks() {
    nuvo::Log::RemoveReceiver(receiver_);
    nuvo::SceneManager::Get().RemoveSceneLoadedListener(listener_);
  }
  bool Has(const std::string& key) const { return at.count(key) != 0; }
  void Watch(std::string line) { watched_.push_back(std::move(line)); }

  struct Mark {
    Clock::time_point time;
    std::int64_t frame = 0;
  };
  std::map<std::string, Mark> at;
  std::vector<std::string> errors;

 private:
  std::vector<std::string> watched_;
  int receiver_ = 0;
  int listener_ = 0;
};

// Whether the launcher shows its notice dialog (a failure: the run cannot finish).
bool DialogShown() {
  nuvo::GameObject* tip = nuvo::GameObject::Find("Launch/UINoticeTip");
  return tip != nullptr && tip->ActiveSelf();
}

// Runs frames until `done` or 60 s; with fps > 0 each frame is padded to 1/fps seconds.
bool RunFrames(const std::function<bool()>& done, int fps = 0) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  const auto budget = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                              : Clock::duration::zero();
  auto next = Clock::now();
  while (!done()) {
    if (Clock::now() > deadline) return false;
    nuvo::FrameLoop::RunFrame();
    if (fps > 0) {
      next += budget;
      std::this_thread::sleep_until(next);
    }
  }
  return true;
}

// ---------------------------------------------------------------- start-up phases

int Startup(int bundles, int runs) {
  Server server;
  Engine engine;
  Content content = BaseContent("1.0.0", server.Url());
  for (int i = 0; static_cast<int>(content.files.size()) < bundles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "data/d%04d.assetbundle", i);
    content.files[name] = Bundle(name, "Data/" + std::to_string(i) + ".txt", std::string(200, static_cast<char>('a' + i % 26)));
  }
  content.InstallTo(engine.Bundles());
  server.Publish(content);
  engine.Update().serverUrl = server.Url();
  const std::string localName = Md5(content.VersionText()) + "!version.txt";

  std::vector<double> preparation, versionCheck, preload, handOver, total;
  std::vector<double> preparationFrames, versionCheckFrames, preloadFrames, handOverFrames;
  for (int run = 0; run <= runs; ++run) {  // run 0 warms the page cache and the connection
    Engine::Reset();
    Marks marks({"Download Version file", localName, "HotfixMain.Stop"});
    const auto t0 = Clock::now();
    const std::int64_t frame0 = nuvo::Time::FrameCount();
    if (!nuvo::SceneManager::Get().LoadSceneNow("Launch")) throw std::runtime_error("Launch did not load");
    if (!RunFrames([&] { return marks.Has("scene:LogInScene") || DialogShown(); }) || DialogShown()) {
      std::fprintf(stderr, "bench_launcher: the start-up did not reach LogInScene (HOLDFASTS_BENCH_LOG=1 shows why)\n");
      for (const auto& e : marks.errors) std::fprintf(stderr, "  error: %s\n", e.c_str());
      return 1;
    }
    if (!marks.errors.empty()) {
      std::fprintf(stderr, "bench_launcher: error line during the start-up: %s\n", marks.errors.front().c_str());
      return 1;
    }
    if (run == 0) continue;
    const auto& m3 = marks.at.at("Download Version file");
    const auto& m7 = marks.at.at(localName);
    const auto& m8 = marks.at.at("HotfixMain.Stop");
    const auto& end = marks.at.at("scene:LogInScene");
    preparation.push_back(Ms(m3.time - t0));
    versionCheck.push_back(Ms(m7.time - m3.time));
    preload.push_back(Ms(m8.time - m7.time));
    handOver.push_back(Ms(end.time - m8.time));
    total.push_back(Ms(end.time - t0));
    preparationFrames.push_back(static_cast<double>(m3.frame - frame0));
    versionCheckFrames.push_back(static_cast<double>(m7.frame - m3.frame));
    preloadFrames.push_back(static_cast<double>(m8.frame - m7.frame));
    handOverFrames.push_back(static_cast<double>(end.frame - m8.frame));
  }
  const double t = Median(total);
  std::printf("startup: later run, nothing to patch, %d bundles in the MD5 list (median of %d runs, uncapped frames)\n",
              bundles, runs);
  std::printf("  total Launch -> LogInScene   %8.2f ms\n", t);
  const auto row = [&](const char* name, const std::vector<double>& ms, const std::vector<double>& frames) {
    const double m = Median(ms);
    std::printf("  %-28s %8.2f ms  %5.1f%%  %4.0f frames\n", name, m, t > 0 ? 100.0 * m / t : 0.0, Median(frames));
  };
  row("preparation", preparation, preparationFrames);
  row("version check", versionCheck, versionCheckFrames);
  row("preload", preload, preloadFrames);
  row("hand-over", handOver, handOverFrames);
  std::printf("  preload per bundle           %8.3f ms\n", Median(preload) / bundles);
  return 0;
}

// ---------------------------------------------------------------- patch download

struct PatchRun {
  double ms = 0;
  std::int64_t frames = 0;
};

// The launcher downloading `b`'s patch over an installation of `a`: from the first UpdateResource to
// the end of the frame in which the patch was committed.
PatchRun LauncherPatch(Engine& engine, Server& server, const Content& a, const Content& b, int files, int fps,
                       bool endOfFramePump = false) {
  Engine::Reset();
  const int pump = endOfFramePump ? nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [] { nuvo::Http::Pump(); }) : 0;
  a.InstallTo(engine.Bundles());
  server.Publish(b);
  Marks marks({"Update resource count = " + std::to_string(files)});
  if (!nuvo::SceneManager::Get().LoadSceneNow("Launch")) throw std::runtime_error("Launch did not load");
  nuvo::Ref<Launch> launch = nuvo::GameObject::Find("Launch")->GetComponent<Launch>();
  std::optional<Clock::time_point> end;
  std::int64_t endFrame = 0;
  const int hook = nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [&] {
    if (!end && marks.Has("Update resource count = " + std::to_string(files)) && launch && !launch->Downloading()) {
      end = Clock::now();
      endFrame = nuvo::Time::FrameCount();
    }
  });
  const bool ok = RunFrames([&] { return end.has_value() || !marks.errors.empty() || DialogShown(); }, fps);
  nuvo::FrameHooks::Remove(hook);
  if (pump != 0) nuvo::FrameHooks::Remove(pump);
  if (!ok || !marks.errors.empty() || !end) {
    throw std::runtime_error("the patch did not complete" +
                             (marks.errors.empty() ? std::string() : ": " + marks.errors.front()));
  }
  if (ReadFile(engine.Bundles() / "version.txt") != b.VersionText()) throw std::runtime_error("the patch was not committed");
  const auto& start = marks.at.at("Update resource count = " + std::to_string(files));
  return {Ms(*end - start.time), endFrame - start.frame + 1};
}

// The same GETs with nuvo::Http alone, each begun from the previous one's completion, streamed to the
// same files, driven by the same frame loop.
PatchRun HttpAlone(Engine& engine, const std::vector<std::string>& urls, int fps, bool endOfFramePump = false) {
  Engine::Reset();
  const int pump = endOfFramePump ? nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [] { nuvo::Http::Pump(); }) : 0;
  fs::remove_all(engine.Bundles());
  std::size_t failures = 0;
  // Every request stays held until the end: one is never released inside its own callback.
  std::vector<std::shared_ptr<nuvo::HttpRequest>> requests;
  requests.reserve(urls.size());
  std::function<void()> startNext = [&] {
    const std::size_t i = requests.size();
    requests.push_back(nuvo::Http::GetFile(urls[i], engine.Bundles() / ("f" + std::to_string(i) + ".bytes")));
    requests.back()->OnCompleted([&](nuvo::HttpRequest& r) {
      if (!r.Succeeded()) ++failures;
      if (requests.size() < urls.size()) startNext();
    });
  };
  const auto t0 = Clock::now();
  const std::int64_t frame0 = nuvo::Time::FrameCount();
  startNext();
  RunFrames([&] { return requests.size() == urls.size() && requests.back()->IsDone(); }, fps);
  const PatchRun run{Ms(Clock::now() - t0), nuvo::Time::FrameCount() - frame0};
  if (pump != 0) nuvo::FrameHooks::Remove(pump);
  if (failures > 0) throw std::runtime_error("plain GETs failed");
  return run;
}

int Patch(int files, int runs, int fps) {
  Server server;
  Engine engine;
  engine.Update().serverUrl = server.Url();
  const Content a = BaseContent("1.0.0", server.Url());
  Content b = a;
  b.label = "1.0.1";
  std::mt19937 random(7);
  std::vector<std::string> urls;
  for (int i = 0; i < files; ++i) {
    std::string bytes(16 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    char name[64];
    std::snprintf(name, sizeof name, "patch/f%04d.bytes", i);
    b.files[name] = bytes;
  }
  for (const auto& [name, bytes] : b.files)
    if (!a.files.count(name)) urls.push_back(server.Url() + "/AssetBundles/Android/" + b.CdnName(name));

  std::vector<double> launcherMs, httpMs, launcherFrames, httpFrames;
  for (int run = 0; run <= runs; ++run) {  // run 0 warms up
    const PatchRun l = LauncherPatch(engine, server, a, b, files, 0);
    const PatchRun h = HttpAlone(engine, urls, 0);
    if (run == 0) continue;
    launcherMs.push_back(l.ms);
    httpMs.push_back(h.ms);
    launcherFrames.push_back(static_cast<double>(l.frames));
    httpFrames.push_back(static_cast<double>(h.frames));
  }
  const double lm = Median(launcherMs), hm = Median(httpMs);
  std::printf("patch: %d files of 16 KiB from loopback (median of %d runs, uncapped frames)\n", files, runs);
  std::printf("  launcher patch (UpdateResource .. commit)  %8.1f ms  %8.3f ms/file  %6.1f frames/file\n", lm, lm / files,
              Median(launcherFrames) / files);
  std::printf("  the same GETs with nuvo::Http alone       %8.1f ms  %8.3f ms/file  %6.1f frames/file\n", hm, hm / files,
              Median(httpFrames) / files);
  std::printf("  beyond the transfer                        %8.3f ms/file\n", (lm - hm) / files);
  if (fps > 0) {
    // Frames per file, with the frame loop paced as on a phone. A transfer started during a frame
    // is first sent by the next frame's HTTP pump and its answer taken by the one after, so
    // nuvo::Http alone needs two frames a request; the launcher's share is what it adds to that.
    const double frame = 1000.0 / fps;
    std::printf("  frame loop capped at %d fps (%.2f ms frames):\n", fps, frame);
    const auto row = [&](const char* name, const PatchRun& r) {
      std::printf("    %-40s %8.1f ms  %6.3f frames/file  (at 60 fps: %.1f ms/file)\n", name, r.ms,
                  static_cast<double>(r.frames) / files, static_cast<double>(r.frames) / files * 1000.0 / 60.0);
    };
    const PatchRun l = LauncherPatch(engine, server, a, b, files, fps);
    const PatchRun h = HttpAlone(engine, urls, fps);
    row("launcher patch", l);
    row("the same GETs with nuvo::Http alone", h);
    std::printf("    beyond the transfer                      %6.3f frames/file\n",
                static_cast<double>(l.frames - h.frames) / files);
    // What a second HTTP pump at the end of each frame (sending what the frame started) would give.
    const PatchRun l2 = LauncherPatch(engine, server, a, b, files, fps, true);
    const PatchRun h2 = HttpAlone(engine, urls, fps, true);
    std::printf("    with a second Http::Pump at the end of each frame (an experiment, not the engine's loop):\n");
    row("  launcher patch", l2);
    row("  the same GETs with nuvo::Http alone", h2);
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_launcher [startup [--bundles N] [--runs R]] [patch [--files N] [--runs R] [--fps F]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool startup = args.empty(), patch = args.empty();
  int bundles = 1000, files = 1000, startupRuns = 7, patchRuns = 3, fps = 240;
  std::string section;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "startup" || a == "patch") {
      section = a;
      (a == "startup" ? startup : patch) = true;
      continue;
    }
    if (i + 1 >= args.size() || section.empty()) return Usage();
    int value = 0;
    try {
      value = std::stoi(args[++i]);
    } catch (const std::exception&) {
      return Usage();
    }
    if (a == "--runs" && value > 0) {
      (section == "startup" ? startupRuns : patchRuns) = value;
    } else if (a == "--bundles" && section == "startup" && value >= 2) {
      bundles = value;
    } else if (a == "--files" && section == "patch" && value > 0) {
      files = value;
    } else if (a == "--fps" && section == "patch" && value >= 0) {
      fps = value;
    } else {
      return Usage();
    }
  }
  try {
    int status = 0;
    if (startup) status |= Startup(bundles, startupRuns);
    if (patch) status |= Patch(files, patchRuns, fps);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_launcher: %s\n", e.what());
    return 1;
  }
}

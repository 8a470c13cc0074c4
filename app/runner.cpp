#include "app/runner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/headless/headless_patch_screen.h"
#include "app/host_modules.h"
#include "app/run_deadline.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_device.h"
#include "engine/core/application.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/frame_loop.h"
#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/pause_schedule.h"
#include "engine/core/scene_manager.h"
#include "engine/net/network.h"
#include "framework/content_format/release_signature.h"
#include "framework/game_config.h"
#include "framework/install_reporter.h"
#include "framework/patch_install.h"
#include "framework/update_session.h"
#include "engine/render/renderer.h"
#include "engine/ui/pointer_script.h"
#include "engine/core/settings.h"
#include "engine/lua/lua_env.h"
#include "engine/net/http.h"
#include "platform/platform_bridge.h"
#include "platform/platform_settings.h"

namespace holdfasts {
namespace {

namespace fs = std::filesystem;

std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return (fs::path(xdg) / "holdfasts").string();
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return (fs::path(home) / ".local" / "share" / "holdfasts").string();
  return "PersistentData";
}

// One line per log message: "[kind] text", line breaks inside a message written as \n.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

}  // namespace

Runner::Runner(std::string executableDir) : executableDir_(std::move(executableDir)) {}

Runner::~Runner() {
  if (logFileReceiver_ != 0) nuvo::Log::RemoveReceiver(logFileReceiver_);
  if (sceneListener_ != 0) nuvo::SceneManager::Get().RemoveSceneLoadedListener(sceneListener_);
}

bool Runner::BuildContext(const RunnerOptions& options) {
  nuvo::HostContext& context = context_;
  nuvo::UpdateConfig& update = update_;
  nuvo::Network::ParseReachability(options.network, context.network);
  nuvo::Application::ParsePlatform(options.platform, context.platform);
  if (!options.caFile.empty()) {
    if (!fs::is_regular_file(options.caFile)) {
      std::cerr << "holdfasts: the CA file " << options.caFile << " does not exist; fix --ca-file\n";
      return false;
    }
    context.http.caFile = options.caFile;
  }

  context.screen.width = options.screenWidth;
  context.screen.height = options.screenHeight;
  context.screen.window = options.window;

  update.patch = options.patch;
  update.serverUrl = options.server;
  // The share page and CDN base addresses of the build are settings too.
  const nuvo::Settings& settings = nuvo::Settings::Get();
  if (settings.Has("app_url")) update.appUrl = settings.Text("app_url");
  if (settings.Has("ab_url")) update.abUrl = settings.Text("ab_url");
  if (settings.Has("prefetch")) {
    update.prefetch = settings.Int("prefetch", update.prefetch);
    if (update.prefetch < 1 || update.prefetch > 64) {
      std::cerr << "holdfasts: the setting prefetch must be a whole number from 1 to 64 (patch files downloading "
                   "at once); fix it in the settings file\n";
      return false;
    }
  }
  // The limits of guest scripts (a number each; 0 turns a limit off).
  if (settings.Has("script_time_limit_seconds")) {
    const nlohmann::ordered_json& value = settings.Values().at("script_time_limit_seconds");
    if (!value.is_number() || value.get<double>() < 0) {
      std::cerr << "holdfasts: the setting script_time_limit_seconds must be a number of seconds, 0 or more (how "
                   "long one call into the scripts may run; 0 turns the watchdog off); fix it in the settings file\n";
      return false;
    }
    context.scripts.timeLimitSeconds = value.get<double>();
  }
  if (settings.Has("script_memory_limit_mb")) {
    const nlohmann::ordered_json& value = settings.Values().at("script_memory_limit_mb");
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 1024 * 1024) {
      std::cerr << "holdfasts: the setting script_memory_limit_mb must be a whole number of megabytes from 0 to "
                   "1048576 (the memory the scripts may hold; 0 turns the limit off); fix it in the settings file\n";
      return false;
    }
    context.scripts.memoryLimitMb = static_cast<int>(value.get<std::int64_t>());
  }
  // Install reports to the update server after each start's patch (on unless switched off).
  Zel_Framework::InstallReporter::SetEnabled(settings.Bool("install_reports", true));
  if (settings.Has("release_public_key")) {
    update.releasePublicKey = settings.Text("release_public_key");
    if (!holdfasts::content_format::ReleaseSignature::IsPublicKey(update.releasePublicKey)) {
      std::cerr << "holdfasts: the setting release_public_key is not a public key (one line of Base64, as "
                   "holdfasts-content keygen writes it to PREFIX.pub); fix it in the settings file\n";
      return false;
    }
  }
  if (settings.Has("release_public_keys")) {
    for (const auto& key : settings.Values().at("release_public_keys")) {
      const std::string text = key.get<std::string>();
      if (!holdfasts::content_format::ReleaseSignature::IsPublicKey(text)) {
        std::cerr << "holdfasts: an entry of the setting release_public_keys is not a public key (one line of Base64, "
                     "as holdfasts-content keygen writes it to PREFIX.pub); fix it in the settings file\n";
        return false;
      }
      update.releasePublicKeys.push_back(text);
    }
  }
  // The platform services: WeChat, the desktop kits' answers, the Java class path; and the engine's
  // location source.
  if (const std::string why = PlatformSettings::Read(settings.Values(), platform_, context.location); !why.empty()) {
    std::cerr << "holdfasts: " << why << "; fix the settings file (see docs/settings.md)\n";
    return false;
  }
  std::string pauseError;
  nuvo::PauseSchedule::Parse(options.pauseFrames, context.pauseFrames, pauseError);

  const fs::path exeDir(executableDir_);
  context.paths.application = exeDir.string();
  context.paths.resources = options.resources.empty() ? (exeDir / "resources").string() : options.resources;
  context.paths.packaged = options.package.empty() ? (exeDir / "PackagedData").string() : options.package;
  context.paths.writable = options.data.empty() ? DefaultDataFolder() : options.data;
  std::error_code ec;
  fs::create_directories(context.paths.writable, ec);
  if (!ec && ::access(context.paths.writable.c_str(), W_OK) != 0) ec = std::error_code(errno, std::generic_category());
  if (ec) {
    std::cerr << "holdfasts: cannot use the writable data folder " << context.paths.writable << ": "
              << ec.message() << "; choose another with --data\n";
    unusableFolder_ = true;
    return false;
  }
  if (options.patch && !options.package.empty()) {
    // A first run unpacks the packaged set: a folder without one cannot start the game.
    const fs::path bundles = fs::path(context.paths.packaged) / "AssetBundles";
    if (!fs::is_regular_file(bundles / "version.txt", ec) || !fs::is_regular_file(bundles / "MD5File.bytes", ec)) {
      std::cerr << "holdfasts: the packaged data folder " << context.paths.packaged
                << " holds no AssetBundles/version.txt and AssetBundles/MD5File.bytes; pass a folder that "
                   "holdfasts-content build made with --package\n";
      unusableFolder_ = true;
      return false;
    }
  }
  if (!fs::is_directory(context.paths.resources)) {
    std::cerr << "holdfasts: the built-in resources folder " << context.paths.resources
              << " does not exist; build the host first or pass --resources\n";
    return false;
  }
  return true;
}

bool Runner::Prepare(const RunnerOptions& options) {
  nuvo::Log::SetConsole(!options.quiet);
  if (!options.logFile.empty()) {
    auto file = std::make_shared<std::ofstream>(options.logFile, std::ios::app);
    if (!*file) {
      std::cerr << "holdfasts: cannot write the log file " << options.logFile << "\n";
      return false;
    }
    logFileReceiver_ = nuvo::Log::AddReceiver(
        [file](const std::string& text, const std::string& trace, nuvo::LogType type) {
          *file << '[' << nuvo::Log::TypeName(type) << "] " << OneLine(text);
          if (!trace.empty()) *file << " | " << OneLine(trace);
          *file << '\n' << std::flush;
        });
  }

  if (!BuildContext(options)) return false;
  nuvo::HostContext& context = context_;
  use_.emplace(context);
  useUpdate_.emplace(update_);
  usePlatform_.emplace(platform_);

  nuvo::Resources::SetRoot(context.paths.resources);
  if (options.resetRefused) {
    Zel_Framework::PatchInstall install(fs::path(context.paths.writable) / Zel_Framework::GameConfig::AssetBundlesFolderName);
    if (const std::optional<std::string> refused = install.BadVersion()) {
      install.ClearBadVersion();
      nuvo::Log::Info("The refused version " + *refused + " is forgotten (--reset-refused)");
    }
  }
  // The bridge is only prepared here: its JVM starts on the first call a script makes.
  PlatformBridge::Install(platform_, context.paths.application);
  // Every module's document types now, its script types when the first environment opens. The
  // Launch the first scene makes writes into this runner's patch screen.
  InitialiseHostModules(update_, screen_);
  // A window plays through the system's sound output; a headless run through the dummy driver.
  nuvo::AudioDevice::UseSystemOutput(context.screen.window);
  nuvo::SceneManager::Get().SetSceneFolder((fs::path(context.paths.resources) / "Scenes").string());
  sceneListener_ = nuvo::SceneManager::Get().AddSceneLoadedListener(
      [](const std::string& name) { nuvo::Log::Info("Scene loaded: " + name); });
  return true;
}

std::string Runner::StopSummary(const PatchScreen::Stop& stop) {
  std::string text = "the start-up stopped in " + stop.phase;
  if (stop.dialog) {
    text += " at the dialog " + std::string(NameOf(*stop.dialog)) + " (\"" + TextOf(*stop.dialog).message + "\")";
  }
  std::string reason = stop.reason;
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text + ": " + reason;
}

int Runner::Run(const RunnerOptions& options) {
  // The time limit holds also when a script or a host call never gives the main thread back; it is
  // lifted once the frame loop ends.
  std::optional<RunDeadline> deadline(std::in_place, options.timeout, options.logFile);
  // A start that checks for an update opens what its requests need meanwhile, off the main thread,
  // while the engine, the first scene and the Lua environment start. The start's threads are made
  // first: a thread made while the dynamic loader works waits for it.
  if (options.patch) {
    nuvo::LuaEnv::StartWatchdog();
    nuvo::Http::PrepareInBackground(options.server.empty() ? std::string(Zel_Framework::UpdateSession::kDefaultServerUrl)
                                                           : options.server);
  }
  if (!Prepare(options)) return unusableFolder_ ? kExitStartupFailed : 2;
  // The headless renderer's context is made on a worker thread while the first scenes do their file work.
  std::string error;
  nuvo::RendererOptions render;
  render.window = context_.screen.window;
  render.vsync = context_.screen.vsync;
  if (!options.render && (options.window || !options.screenshot.empty())) {
    std::cerr << "holdfasts: --render off draws nothing: leave out --window and --screenshot, or drop --render off\n";
    return 2;
  }
  if (options.render && !nuvo::Renderer::Start(render, &error)) {
    std::cerr << "holdfasts: " << error << "\n";
    return 2;
  }
  if (!options.input.empty()) {
    const std::optional<nuvo::PointerScript> script = nuvo::PointerScript::Load(options.input, &error);
    if (!script) {
      std::cerr << "holdfasts: the pointer script " << error << "; fix it or leave out --input\n";
      return 2;
    }
    script->Schedule();
  }
  const std::string first = options.scene.empty() ? kDefaultFirstScene : options.scene;
  if (!nuvo::SceneManager::Get().LoadSceneNow(first)) {
    std::cerr << "holdfasts: the first scene '" << first << "' could not be loaded (see the log above)\n";
    return 1;
  }
  std::optional<AnswerPolicy> policy;
  if (!options.answer.empty()) {
    AnswerPolicy parsed;
    ParseAnswerPolicy(options.answer, parsed);
    policy = parsed;
  } else if (options.window || !options.input.empty()) {
    // Someone (the mouse) or something (the pointer script) presses the dialogs' buttons.
    policy = AnswerPolicy{AnswerPolicy::Kind::Pointer, 0};
  }
  const int pauseHook = nuvo::PauseSchedule::Install(context_.pauseFrames);
  std::unique_ptr<HeadlessPatchScreen> screen = HeadlessPatchScreen::ForStandardInput(*screen_, std::cout, policy);
  // In place only where no log line is written to the same terminal between two redraws.
  screen->SetRedrawInPlace(isatty(STDOUT_FILENO) == 1 && (options.quiet || isatty(STDERR_FILENO) != 1));
  screen->Attach();
  // Someone who started the host by hand at a terminal, with nothing to end the run, is told when the
  // game is up and how to leave it.
  int announceListener = 0;
  if (options.untilScene.empty() && options.frames == 0 && options.timeout == 0 && isatty(STDIN_FILENO) == 1 &&
      isatty(STDOUT_FILENO) == 1) {
    announceListener = nuvo::SceneManager::Get().AddSceneLoadedListener([&screen](const std::string& name) {
      if (name != "LogInScene") return;
      screen->Detach();
      std::cout << "The login scene is up: the game runs until you quit. Press Ctrl+C to quit.\n" << std::flush;
    });
  }
  nuvo::FrameLoopOptions loop;
  loop.fps = FrameRate(options);
  loop.maxFrames = options.frames;
  loop.timeoutSeconds = options.timeout;
  loop.untilScene = options.untilScene;
  int status = nuvo::FrameLoop::Run(loop);
  deadline.reset();
  // An install report sent in the run's last frames still reaches the server (a second at most).
  Zel_Framework::InstallReporter::Flush(std::chrono::seconds(1));
  if (announceListener != 0) nuvo::SceneManager::Get().RemoveSceneLoadedListener(announceListener);
  screen->Detach();
  // A start-up that did not reach the login scene says so, in its exit status and in one line.
  if (const std::optional<PatchScreen::Stop>& stop = screen_->Stopped()) {
    std::cerr << "holdfasts: " << StopSummary(*stop) << "\n";
    status = stop->dialog ? kExitStoppedAtDialog : kExitStartupFailed;
  } else if (status == 3 && screen_->ShownDialog()) {
    std::cerr << "holdfasts: timed out while the dialog " << NameOf(screen_->ShownDialog()->id) << " (\""
              << screen_->ShownDialog()->text.message << "\") waited for an answer\n";
  }
  if (pauseHook != 0) nuvo::FrameHooks::Remove(pauseHook);
  if (!options.screenshot.empty()) {
    if (nuvo::Renderer::SaveScreenshot(options.screenshot, &error)) {
      nuvo::Log::Info("Screenshot written: " + options.screenshot);
    } else {
      std::cerr << "holdfasts: cannot write the screenshot " << options.screenshot << ": " << error << "\n";
      if (status == 0) status = 1;
    }
  }
  nuvo::Renderer::Stop();
  nuvo::SceneManager::Get().Reset();
  return status;
}

}  // namespace holdfasts

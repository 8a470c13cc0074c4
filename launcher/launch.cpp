#include "launcher/launch.h"

#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/assets/asset_bundle.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/io/files.h"
#include "engine/io/md5_stream.h"
#include "engine/io/storage.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "framework/asset_bundle_utility.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/remote_checks.h"
#include "framework/content_format/version_endpoint.h"
#include "framework/download_md5_file.h"
#include "framework/content_format/release_channel.h"
#include "framework/download_version_file.h"
#include "framework/install_identity.h"
#include "framework/install_reporter.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/patch_install.h"
#include "framework/resource_manager.h"
#include "framework/www_manager.h"
#include "launcher/delivery.h"
#include "launcher/version_name_cmd_model.h"
#include "launcher/version_name_result_model.h"
#include "luahost/lumo_manager.h"

using Zel_Framework::AppVersion;
using Zel_Framework::AssetBundleUtility;
using Zel_Framework::DownloadMd5File;
using Zel_Framework::DownloadStatus;
using Zel_Framework::DownloadVersionFile;
using Zel_Framework::GameConfig;
using Zel_Framework::LumoManager;
using Zel_Framework::MD5Data;
using Zel_Framework::PatchInstall;
using Zel_Framework::StagedDownload;
using Zel_Framework::StagedFile;
using Zel_Framework::ResourceManager;
using Zel_Framework::VersionResType;
using Zel_Framework::WWWManager;
using holdfasts::content_format::CdnAddress;
using holdfasts::content_format::Md5List;
using holdfasts::content_format::RemoteChecks;

namespace {

constexpr const char* kLoginScene = "LogInScene";

// What the version check and the list comparison report through their callbacks.
struct VersionReport {
  VersionResType type;
  std::optional<AppVersion> version;
};
struct ListReport {
  DownloadStatus status;
  std::optional<std::vector<MD5Data>> differences;
};

// The build code version: GameConfig.GetCsVersion() read as a decimal integer.
int BuildCodeVersion() {
  const std::string text = GameConfig::GetCsVersion();
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string Percent(float value) { return std::to_string(static_cast<int>(value * 100.0f)) + "%"; }

bool NetworkReachable() { return nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable; }

// A failed request in one line: method, address, what came back and the server's own error text.
std::string DescribeFailure(std::string_view method, const std::string& url, long status, const std::string& error,
                            const std::string& body) {
  std::string text = std::string(method) + " " + url + " answered " +
                     (status > 0 ? "HTTP " + std::to_string(status) : std::string("nothing"));
  if (!error.empty()) text += " (" + error + ")";
  std::string said = body.substr(0, 200);
  for (char& c : said)
    if (c == '\n' || c == '\r') c = ' ';
  if (status >= 400 && !said.empty()) text += ": " + said;
  return text;
}

// A patch file's body may exceed its listed size (whole kilobytes, rounded up) by this much before
// the download is cut: an endless or oversized answer cannot fill the disk.
constexpr std::uint64_t kListedSizeMargin = 4096;

// Whether an installed version record and MD5 list can be read as such.
bool InstallReadable(const std::string& recordPath, const std::string& listPath) {
  const std::optional<std::string> record = nuvo::Files::ReadAllText(recordPath);
  const std::optional<std::string> list = nuvo::Files::ReadAllText(listPath);
  if (!record || !list) return false;
  try {
    if (!AppVersion::FromJson(*record)) return false;
  } catch (const std::exception&) {
    return false;
  }
  const auto reading = Md5List::Read(*list, holdfasts::content_format::Md5ListMode::Lenient);
  return !reading.refused && !reading.entries.empty();
}

}  // namespace

Launch::Launch(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen)
    : update_(update), screen_(screen ? std::move(screen) : std::make_shared<PatchScreen>()) {
  luaAssetBunleName = AssetBundleUtility::AssetBundlePathToAssetBundleName(
                          AssetBundleUtility::PackagePathToAssetsPath(GameConfig::LuaScriptsFolder))
                          .value_or("");
  screenObserver_ = screen_->AddObserver([this](PatchScreen::Change change) { ShowOnControls(change); });
}

Launch::~Launch() { screen_->RemoveObserver(screenObserver_); }

std::string Launch::GetServerUrl() const {
  const std::string& base = update_.serverUrl;
  return holdfasts::content_format::VersionEndpoint::Url(base.empty() ? kDefaultServerUrl : std::string_view(base));
}

const std::vector<std::string>& Launch::PatchScreenFiles() {
  static const std::vector<std::string> files;
  return files;
}

void Launch::Start() { StartRoutine("StartUp", StartUp()); }

void Launch::OnDownloadVerFile() { StartRoutine(UpdateAndHandOver(false)); }

// ---------------------------------------------------------------- the start-up

nuvo::Routine Launch::StartUp() {
  // Preparation: the patch screen, the scripts asset bundle, the Lua environment, the platform.
  // A commit that a kill interrupted is finished before anything reads the bundle folder.
  if (GameConfig::EnablePatch) {
    PatchInstall install(BundleFolder());
    install.Recover();
    // A marker left by the last start: it handed over to a just-installed version and never reached
    // the login scene, so that version crashed at its first start.
    if (const std::optional<PatchInstall::StartingVersion> crashed = install.Starting()) {
      install.FallBack(crashed->version, crashed->versionFileName, "its first start crashed");
      install.ClearStarting();
    }
  }
  SetLocalVersionExist();
  ResourceManager::Instance()->ClearAllAssetBundle();
  co_await InitPatchScreen();
  co_await InitLuaAssetBundle();
  LumoManager::Instance()->Init();
  LumoManager::Instance()->StartHotfix(false);
  const std::optional<std::string> platform = AssetBundleUtility::GetPlatformName(nuvo::Application::Platform());
  currentPlatform = platform.value_or("");
  nuvo::Log::Info(currentPlatform);

  if (!GameConfig::EnablePatch) {
    // Without patching no update address is built, so any platform can hand over.
    JumpLoginScene();
    co_return;
  }
  // On a later run a damaged scripts bundle is fetched again at the preload, like any other bundle.
  if (!luaBundleLoaded_ && !isExistAssetBundle) {
    // The update would only fail on the missing scripts and put a retry dialog in place of this one.
    DialogAnswer answer{};
    co_await Ask(StartupDialog::ScriptsBundleMissing, answer, luaAssetBunleName);
    co_return;
  }
  if (!platform) {
    // No platform name means no addresses to update from: say so instead of stopping silently.
    DialogAnswer answer{};
    co_await Ask(StartupDialog::PlatformUnsupported, answer,
                 nuvo::Application::PlatformName(nuvo::Application::Platform()));
    co_return;
  }

  if (!isExistAssetBundle) {
    co_await Unpack();
    if (screen_->Stopped()) co_return;
  }
  co_await UpdateAndHandOver(true);
}

nuvo::Routine Launch::UpdateAndHandOver(bool announce) {
  for (;; announce = false) {
    PhaseEnd end = PhaseEnd::Done;
    bool changed = false;
    co_await CheckVersion(announce, end, changed);
    if (end == PhaseEnd::Stopped) co_return;
    if (end == PhaseEnd::Retry) continue;
    if (!changed) break;

    co_await DownloadMD5File(end);
    if (end == PhaseEnd::Stopped) co_return;
    if (end == PhaseEnd::Retry) continue;

    co_await DownloadFileSizeHint(end);
    if (end == PhaseEnd::Stopped) co_return;
    co_await UpdateResource(end);
    if (end == PhaseEnd::Stopped) co_return;
    co_await UpdateFinish(end);
    if (end == PhaseEnd::Stopped) co_return;
    break;
  }
  bool loaded = false;
  co_await LoadAssetBundle(loaded);
  if (!loaded) co_return;
  co_await HandOver();
}

// ---------------------------------------------------------------- preparation

void Launch::SetLocalVersionExist() {
  if (!GameConfig::EnablePatch) return;
  std::string path = AssetBundleUtility::GetPersistentDataPath(GameConfig::VersionName);
  for (char& c : path)
    if (c == '\\') c = '/';
  isExistAssetBundle = std::filesystem::is_regular_file(path);
  if (isExistAssetBundle &&
      !InstallReadable(path, AssetBundleUtility::GetPersistentDataPath(GameConfig::MD5FileName))) {
    // An install whose record or list cannot be read is no install: the packaged content is unpacked
    // again, then the update runs. The record goes first, so a kill during the unpacking leaves a
    // first run again.
    nuvo::Log::Error("The installed version record or MD5 list cannot be read; the packaged content is unpacked again");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    isExistAssetBundle = false;
  }
}

std::string Launch::BundleFolder() const { return AssetBundleUtility::GetPersistentDataPath(); }

StagedFile Launch::StagedFileOf(const MD5Data& entry) const {
  StagedFile file;
  file.url = CdnAddress::Of(appVersion->ab_url, currentPlatform, CdnAddress::RemoteName(entry));
  file.staged = PatchInstall(BundleFolder()).StagedPath(entry.md5);
  file.md5 = entry.md5;
  file.maxBytes = static_cast<std::uint64_t>(std::max(entry.size, 0)) * 1024 + kListedSizeMargin;
  patchSources_.Offer(file, entry);
  return file;
}

nuvo::Routine Launch::InitPatchScreen() {
  if (GameConfig::EnablePatch && !isExistAssetBundle) co_await CopyPatchAssetBundle();
  co_await OnLoadPatchScreen();
}

nuvo::Routine Launch::CopyPatchAssetBundle() {
  const std::string persistent = AssetBundleUtility::GetPersistentDataPath();
  const std::string streaming = AssetBundleUtility::GetStreamingAssetsDataPath();
  for (const std::string& name : PatchScreenFiles()) {
    co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(streaming, name),
                           GameUtility::CombineToNuvoPath(persistent, name));
  }
}

nuvo::Routine Launch::OnLoadPatchScreen() {
  nuvo::GameObject* self = GetGameObject();
  auto child = [self](const char* name) { return self->FindChild(name); };
  if (auto* o = child("LoadingBar")) sliderLoad = o->GetComponent<nuvo::Slider>();
  if (auto* o = child("LoadingPercent")) txtLoadPercent = o->GetComponent<nuvo::Text>();
  if (auto* o = child("LoadingDesc")) txtLoadDesc = o->GetComponent<nuvo::Text>();
  if (auto* o = child("UINoticeTip")) noticeTip = o->GetComponent<UINoticeTip>();
  // Until the first phase the screen shows what the scene shows.
  screen_->Begin(txtLoadDesc ? txtLoadDesc->GetText() : std::string(),
                 sliderLoad ? sliderLoad->Value() : 0.0f, txtLoadPercent ? txtLoadPercent->GetText() : std::string());
  co_return;
}

nuvo::Routine Launch::InitLuaAssetBundle() {
  if (GameConfig::EnablePatch) {
    nuvo::Log::Info(std::string("Init Lua Assetbundle ") + (isExistAssetBundle ? "True" : "False"));
    if (!isExistAssetBundle) {
      co_await AsyncCopyFile(
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetStreamingAssetsDataPath(), luaAssetBunleName),
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetPersistentDataPath(), luaAssetBunleName));
    }
    OnLoadLuaAssetBundle();
  }
  co_await nuvo::NextFrame{};
}

void Launch::OnLoadLuaAssetBundle() {
  const std::string path = AssetBundleUtility::GetPersistentDataPath(luaAssetBunleName);
  std::string reason;
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(path, &reason);
  if (!bundle) {
    nuvo::Log::Error("The scripts asset bundle " + luaAssetBunleName + " could not be loaded from " + path + ": " +
                     reason);
    return;
  }
  luaBundleLoaded_ = true;
  try {
    ResourceManager::Instance()->AddAssetBundle(std::move(bundle));
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
}

// ---------------------------------------------------------------- first-run unpacking

nuvo::Routine Launch::Unpack() {
  phase_ = "Unpacking";
  for (;;) {
    std::string missing;
    co_await OnExtractResource(missing);
    if (missing.empty()) co_return;
    // A failed copy stops the unpacking before the version record is written, so the installation
    // is never marked complete with files missing; the dialog offers the unpacking again.
    nuvo::Log::Error("Unpacking stopped: " + missing);
    DialogAnswer answer{};
    co_await Ask(StartupDialog::UnpackingFailed, answer, missing);
    if (answer == DialogAnswer::Quit) co_return;
  }
}

nuvo::Routine Launch::AsyncCopyFile(std::string inFile, std::string outFile, std::shared_ptr<bool> succeeded) {
  nuvo::Log::Info("inFile =" + inFile);
  nuvo::Log::Info("outFile =" + outFile);
  GameUtility::CheckFileAndCreateDirWhenNeeded(outFile);
  bool ok = false;
  if (nuvo::Application::Platform() == nuvo::RuntimePlatform::Android) {
    // On a phone the packaged folder lies inside the application package: read it as a request.
    std::shared_ptr<nuvo::HttpRequest> read = nuvo::Http::Get(inFile);
    co_await read;
    if (read->IsNetworkError() || !read->Error().empty()) {
      // Writing the empty body of a failed read would replace a good file with nothing.
      nuvo::Log::Error("Copy out of the package failed: " + inFile + ": " + read->Error());
    } else {
      ok = GameUtility::SafeWriteAllBytes(outFile, read->Bytes());
    }
    co_await nuvo::NextFrame{};
  } else {
    ok = GameUtility::SafeCopyFile(inFile, outFile);
  }
  if (succeeded) *succeeded = ok;
  co_await nuvo::EndOfFrame{};
}

nuvo::Routine Launch::OnExtractResource(std::string& missing) {
  SetLoadDesc("正在初始化场景");
  const std::string persistent = AssetBundleUtility::GetPersistentDataPath();
  const std::string streaming = AssetBundleUtility::GetStreamingAssetsDataPath();

  auto copied = std::make_shared<bool>(false);
  const std::string md5Target = GameUtility::CombineToNuvoPath(persistent, GameConfig::MD5FileName);
  co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(streaming, GameConfig::MD5FileName), md5Target, copied);
  std::optional<std::string> list;
  if (*copied) list = GameUtility::SafeReadAllText(md5Target);
  if (!list) {
    missing = GameConfig::MD5FileName;
    co_return;
  }
  // Every line is copied by its first field, whatever its extension; blank lines name no file.
  const std::vector<MD5Data> entries = Md5List::ReadForPreload(*list);
  const int count = static_cast<int>(entries.size());
  int copiedCount = 0;
  for (const MD5Data& entry : entries) {
    const std::string& name = entry.name;
    const std::string source = GameUtility::CombineToNuvoPath(streaming, name);
    const std::string target = GameUtility::CombineToNuvoPath(persistent, name);
    nuvo::Log::Info("正在解包文件" + std::to_string(copiedCount) + ":>" + source);
    GameUtility::CheckFileAndCreateDirWhenNeeded(target);
    co_await AsyncCopyFile(source, target, copied);
    if (!*copied) {
      missing = name;
      co_return;
    }
    ++copiedCount;
    SetExtractProgress(static_cast<float>(copiedCount) / static_cast<float>(count));
  }
  co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(streaming, GameConfig::VersionName),
                         GameUtility::CombineToNuvoPath(persistent, GameConfig::VersionName), copied);
  if (!*copied) missing = GameConfig::VersionName;
}

// ---------------------------------------------------------------- version check

nuvo::Routine Launch::CheckVersion(bool announce, PhaseEnd& end, bool& changed) {
  phase_ = "VersionCheck";
  if (announce) {
    SetLoadDesc("获取版本文件");
    if (!NetworkReachable()) {
      nuvo::Log::Info("网络错误，请检查网络");
      co_await AskRetry(StartupDialog::VersionCheckNoNetwork, end);
      co_return;
    }
  }
  nuvo::Log::Info("Download Version file");
  checkStarted_ = std::chrono::steady_clock::now();
  downloading = true;
  assetSize = 0;
  Zel_Framework::VersionNameCmdModel command;
  command.args.platform = holdfasts::content_format::VersionEndpoint::PlatformKey(currentPlatform);
  command.args.install = Zel_Framework::InstallIdentity::Get();  // a staged rollout reaches the same installs every start
  const std::string body = command.ToJson();
  const std::string url = GetServerUrl();
  nuvo::Log::Info(url);
  nuvo::Log::Info(body);
  lastFailure_.clear();
  nuvo::HttpOptions options;
  options.maxBodyBytes = RemoteChecks::MaxEndpointAnswerBytes;  // a longer answer is a network error
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Post(url, body, std::move(options));
  co_await request;
  if (request->IsNetworkError() || request->StatusCode() != 200) {
    nuvo::Log::Info(request->Error());
    lastFailure_ = DescribeFailure("POST", url, request->StatusCode(), request->Error(), request->Text());
    co_await DownloadVersionCompleted(VersionResType::DownloadFail, std::nullopt, end, changed);
    co_return;
  }
  const std::string& text = request->Text();
  nuvo::Log::Info(nuvo::Log::Body(text));
  const std::optional<Zel_Framework::VersionNameResultModel> answer =
      Zel_Framework::VersionNameResultModel::FromJson(text);
  if (!answer) {
    // An answer that is not a record reads like an unreadable version file.
    co_await DownloadVersionCompleted(VersionResType::Unusual, std::nullopt, end, changed);
    co_return;
  }
  // Its url is fetched and its version joined into that address: anything but a web address (https
  // when the endpoint is) and a plain file name makes the answer as unreadable as one that is no record.
  if (const std::string problem = RemoteChecks::AnswerProblem(*answer, url); !problem.empty()) {
    nuvo::Log::Error(nuvo::Log::Body("version endpoint answer refused: " + problem));
    co_await DownloadVersionCompleted(VersionResType::Unusual, std::nullopt, end, changed);
    co_return;
  }
  minimumVer = answer->minimumVer;
  permissionVer = answer->permissionsVer;
  CheckiOSAPI(permissionVer);
  nuvo::Log::Info(answer->version);
  const std::string localName = DownloadVersionFile::GetLocalVersionMD5().value_or("") +
                                GameConfig::SeparatorPattern + GameConfig::VersionName;
  nuvo::Log::Info(localName);
  endpointVersion_ = answer->version;
  // A version that failed to start is not installed again while the endpoint still names it.
  PatchInstall install(BundleFolder());
  const std::optional<std::string> bad = install.BadVersion();
  const bool refused = bad && *bad == answer->version && localName != answer->version;
  if (bad && *bad != answer->version) install.ClearBadVersion();
  if (refused) {
    nuvo::Log::Error("The version " + answer->version +
                     " failed to start before; the installed version stays until another one is published");
    ReportInstall("refused", "it failed to start before", true);
  }
  VersionReport report{VersionResType::DownloadSuccess, std::nullopt};
  if (localName == answer->version || isCloseWeChatPay || refused) {
    try {
      report.version = DownloadVersionFile::GetLocalVersionForApp();
    } catch (const std::exception& e) {
      // A local record that does not parse cannot be the version in force.
      nuvo::Log::Error(e.what());
      report.type = VersionResType::Unusual;
    }
  } else {
    Delivery<VersionReport> fetched;
    const std::shared_ptr<DownloadVersionFile> download = DownloadVersionFile::Start(
        CdnAddress::Of(answer->url, currentPlatform, answer->version), GameConfig::downloadFailCount,
        static_cast<float>(GameConfig::downloadFailRetryDelay),
        [deliver = fetched.Deliverer()](VersionResType type, std::optional<AppVersion> version) {
          deliver({type, std::move(version)});
        },
        answer->signature, ReleaseChannelOfServer(), update_.ReleaseKeys());
    co_await fetched.Wait(*this);
    report = std::move(fetched.Value());
    if (report.type != VersionResType::Different && report.type != VersionResType::DownloadSuccess) {
      // A refused signature (or record) says so; a download that failed is just unusable.
      const std::string& refusal = download->Refusal();
      lastFailure_ = "GET " + CdnAddress::Of(answer->url, currentPlatform, answer->version) +
                     (refusal.empty() ? " gave no usable version file" : ": " + refusal);
      if (!refusal.empty()) ReportInstall("refused", refusal, false);
    }
  }
  co_await DownloadVersionCompleted(report.type, std::move(report.version), end, changed);
}

nuvo::Routine Launch::DownloadVersionCompleted(VersionResType type, std::optional<AppVersion> version,
                                               PhaseEnd& end, bool& changed) {
  downloading = false;
  if (version) {
    appVersion = std::move(version);
    if (CheckBigVersion()) {
      // Nothing else follows in this run: "确定" opens the download page, "取消" quits.
      DialogAnswer answer{};
      co_await Ask(StartupDialog::BuildTooOld, answer);
      if (answer == DialogAnswer::Confirm) {
        DownloadApp();
        StopAt(phase_, StartupDialog::BuildTooOld, "the build is too old; the download page was opened");
      }
      end = PhaseEnd::Stopped;
      co_return;
    }
  }
  switch (type) {
    case VersionResType::DownloadFail:
      nuvo::Log::Info("Version 下载失败");
      co_await AskRetry(StartupDialog::VersionCheckFailed, end);
      break;
    case VersionResType::DownloadSuccess:
      end = PhaseEnd::Done;
      changed = false;
      break;
    case VersionResType::Different:
      end = PhaseEnd::Done;
      changed = true;
      break;
    case VersionResType::Unusual:
      nuvo::Log::Info("Version 解析异常");
      co_await AskRetry(StartupDialog::VersionFileUnreadable, end);
      break;
  }
}

bool Launch::CheckBigVersion() const { return minimumVer > 0 && BuildCodeVersion() < minimumVer; }

void Launch::CheckiOSAPI(int permissionsVer) {
  if (permissionsVer > 0 && permissionsVer < BuildCodeVersion()) isCloseWeChatPay = true;
}

void Launch::DownloadApp() {
  if (appVersion) nuvo::Application::OpenURL(appVersion->app_url);
}

// ---------------------------------------------------------------- patch list, size hint, download

nuvo::Routine Launch::DownloadMD5File(PhaseEnd& end) {
  phase_ = "PatchList";
  SetLoadDesc("获取补丁列表");
  if (!NetworkReachable()) {
    nuvo::Log::Info("获取MD5文件,网络错误，请检查网络");
    co_await AskRetry(StartupDialog::PatchListNoNetwork, end);
    co_return;
  }
  assetSize = 0;
  downloading = true;
  Delivery<ListReport> compared;
  DownloadMd5File::Start(CdnAddress::Of(appVersion->ab_url, currentPlatform, appVersion->md5file), appVersion->md5file,
                         [deliver = compared.Deliverer()](DownloadStatus status, std::optional<std::vector<MD5Data>> list) {
                           deliver({status, std::move(list)});
                         });
  co_await compared.Wait(*this);
  ListReport& report = compared.Value();
  downloading = false;
  if (report.status == DownloadStatus::Done) {
    nuvo::Log::Info("MD5 文件下载完成");
    std::vector<MD5Data> differences = std::move(report.differences).value_or(std::vector<MD5Data>{});
    needUpdateResource.assign(std::make_move_iterator(differences.begin()), std::make_move_iterator(differences.end()));
    end = PhaseEnd::Done;
  } else {
    nuvo::Log::Info("MD5 文件下载失败！");
    lastFailure_ = "GET " + CdnAddress::Of(appVersion->ab_url, currentPlatform, appVersion->md5file) + " gave no usable MD5 list";
    // The list came but the disk refused it: the player's storage, not the network.
    const bool storage = WWWManager::Instance()->LastWriteFault() != nuvo::StorageFault::None;
    co_await AskRetry(storage ? StartupDialog::StorageFailed : StartupDialog::PatchListFailed, end);
  }
}

nuvo::Routine Launch::DownloadFileSizeHint(PhaseEnd& end) {
  phase_ = "SizeHint";
  downloading = true;
  SetLoadDesc("更新资源文件");
  for (const MD5Data& entry : needUpdateResource) assetSize += entry.size;
  // The network is tested once: after a dialog's "确定" the downloads begin without testing again.
  const nuvo::NetworkReachability reach = nuvo::Network::Reachability();
  end = PhaseEnd::Done;
  if (reach == nuvo::NetworkReachability::ReachableViaLocalAreaNetwork) co_return;
  DialogAnswer answer{};
  if (reach == nuvo::NetworkReachability::NotReachable) {
    nuvo::Log::Info("下载补丁,网络错误，请检查网络");
    co_await Ask(StartupDialog::PatchNoNetwork, answer);
  } else {
    nuvo::Log::Info("不是wifi,提示下载大小");
    co_await Ask(StartupDialog::PatchSizeHint, answer, FileSizeFormat(assetSize));
  }
  if (answer == DialogAnswer::Quit) end = PhaseEnd::Stopped;
}

std::string Launch::FileSizeFormat(int size) {
  if (size <= 1023) return std::to_string(size) + "KB";
  // "{0:N2}": two decimals and thousands separators.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.2f", static_cast<double>(size) / 1024.0);
  std::string text(digits);
  const auto dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return grouped + text.substr(dot) + "MB";
}

nuvo::Routine Launch::UpdateResource(PhaseEnd& end) {
  phase_ = "PatchDownload";
  end = PhaseEnd::Done;
  // Staged files of another change list go; what is still to be staged must fit on the disk.
  patchEntries_.assign(needUpdateResource.begin(), needUpdateResource.end());
  std::set<std::string> digests;
  for (const MD5Data& entry : patchEntries_) digests.insert(entry.md5);
  PatchInstall(BundleFolder()).RemoveStagedExcept(digests);
  co_await CheckFreeSpace(end);
  if (end == PhaseEnd::Stopped) co_return;
  co_await LoadPatchSources();
  // While the loop below takes the files one by one, the next ones are already downloading.
  std::vector<StagedFile> ahead;
  for (std::size_t i = 1; i < needUpdateResource.size(); ++i) ahead.push_back(StagedFileOf(needUpdateResource[i]));
  WWWManager::Instance()->Prefetch(std::move(ahead), std::max(update_.prefetch, 1));
  for (;;) {
    nuvo::Log::Info("Update resource count = " + std::to_string(needUpdateResource.size()));
    if (needUpdateResource.empty()) co_return;
    bool ok = false;
    co_await DownloadFirstEntry(ok);
    if (ok) {
      CheckAllUpdateDone();
      if (needUpdateResource.empty()) co_return;
      continue;
    }
    DialogAnswer answer{};
    if (storageFault_ != nuvo::StorageFault::None) {
      // The disk refused the file: the player's storage is at fault, not the network. "确定" tries
      // the file again.
      co_await Ask(StartupDialog::StorageFailed, answer);
      if (answer == DialogAnswer::Quit) {
        end = PhaseEnd::Stopped;
        co_return;
      }
      continue;
    }
    // Three attempts in a row, then the dialog; its "确定" gives the file one more attempt (only a
    // success resets the count).
    ++failCount;
    if (failCount < GameConfig::downloadFailCount) continue;
    co_await Ask(StartupDialog::PatchFileFailed, answer);
    if (answer == DialogAnswer::Quit) {
      end = PhaseEnd::Stopped;
      co_return;
    }
  }
}

nuvo::Routine Launch::CheckFreeSpace(PhaseEnd& end) {
  const PatchInstall install(BundleFolder());
  for (;;) {
    std::uint64_t needed = 0;
    for (const MD5Data& entry : patchEntries_) {
      std::error_code ec;
      const auto staged = std::filesystem::file_size(install.StagedPath(entry.md5), ec);
      const std::uint64_t listed = static_cast<std::uint64_t>(std::max(entry.size, 0)) * 1024;
      needed += listed > (ec ? 0 : staged) ? listed - (ec ? 0 : staged) : 0;
    }
    const std::optional<std::uint64_t> free = nuvo::Storage::FreeBytes(BundleFolder());
    if (!free || *free >= needed) co_return;
    nuvo::Log::Error("Not enough room for the patch: " + std::to_string(needed) + " bytes needed, " +
                     std::to_string(*free) + " free in " + BundleFolder());
    DialogAnswer answer{};
    co_await Ask(StartupDialog::StorageTooSmall, answer, FileSizeFormat(static_cast<int>((needed + 1023) / 1024)));
    if (answer == DialogAnswer::Quit) {
      end = PhaseEnd::Stopped;
      co_return;
    }
  }
}

nuvo::Routine Launch::LoadPatchSources() {
  std::vector<holdfasts::content_format::DeltaEntry> deltas;
  if (const std::string url = Zel_Framework::PatchSources::DeltaListUrl(*appVersion, currentPlatform); !url.empty()) {
    nuvo::HttpOptions options;
    options.maxBodyBytes = holdfasts::content_format::RemoteChecks::MaxDeltaListBytes;
    std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Get(url, std::move(options));
    co_await request;
    if (request->Succeeded()) deltas = holdfasts::content_format::DeltaList::Read(request->Text());
    else nuvo::Log::Info("No deltas for this patch: GET " + url + " gave " + request->Error());
  }
  patchSources_ = Zel_Framework::PatchSources(*appVersion, currentPlatform, std::move(deltas), BundleFolder());
}

nuvo::Routine Launch::DownloadFirstEntry(bool& ok) {
  const MD5Data entry = needUpdateResource.front();
  currentAssetSize = entry.size;
  storageFault_ = nuvo::StorageFault::None;
  // Into the staging folder under its digest, checked as it streams; nothing installed changes yet.
  const StagedFile file = StagedFileOf(entry);
  std::shared_ptr<StagedDownload> download = WWWManager::Instance()->StageDownload(file);
  co_await download;
  ok = download->Verified();
  if (ok) {
    lastFailure_.clear();
    co_return;
  }
  lastFailure_ = DescribeFailure("GET", file.url, download->StatusCode(), download->Error(), {});
  storageFault_ = download->WriteFault();
  if (storageFault_ != nuvo::StorageFault::None) {
    nuvo::Log::Error("SafeWriteAllBytes failed! path = " + file.staged.string() + " with err = " + download->Error());
  } else if (download->StatusCode() == 200 || download->StatusCode() == 206 || download->StatusCode() == 416) {
    nuvo::Log::Warning("Downloaded file does not match its digest: " + entry.name);
    nuvo::Log::Info(download->Error());
  } else {
    nuvo::Log::Info(download->Error());
    nuvo::Log::Info("download url = " + file.url);
    nuvo::Log::Info("response code : " + std::to_string(download->StatusCode()));
  }
}

void Launch::CheckAllUpdateDone() {
  loadAssetSize += currentAssetSize;
  currentAssetSize = 0;
  failCount = 0;
  needUpdateResource.pop_front();
}

nuvo::Routine Launch::UpdateFinish(PhaseEnd& end) {
  // The installed files, the local MD5 list and the version record change only here, once every
  // file of the patch is staged, and all in one step that a kill cannot tear.
  downloading = false;
  end = PhaseEnd::Done;
  WWWManager::Instance()->CancelPrefetch();
  PatchInstall install(BundleFolder());
  const std::string listFile = AssetBundleUtility::GetPersistentDataPath(DownloadMd5File::remoteMD5FileName);
  for (;;) {
    std::string error;
    nuvo::StorageFault fault = nuvo::StorageFault::None;
    if (install.Commit(patchEntries_, listFile, appVersion->ToJson(), error, &fault)) break;
    nuvo::Log::Error("The patch could not be installed: " + error);
    DialogAnswer answer{};
    co_await Ask(StartupDialog::StorageFailed, answer);
    if (answer == DialogAnswer::Quit) {
      end = PhaseEnd::Stopped;
      co_return;
    }
  }
  nuvo::Log::Info("Patch installed: " + std::to_string(patchEntries_.size()) + " files");
}

// ---------------------------------------------------------------- bundle preload

nuvo::Routine Launch::LoadAssetBundle(bool& loaded) {
  phase_ = "Preload";
  co_await nuvo::NextFrame{};
  SetLoadDesc("加载资源文件");
  const std::string listPath =
      GameUtility::CombineToNuvoPath(AssetBundleUtility::GetPersistentDataPath(), GameConfig::MD5FileName);
  const std::optional<std::string> list = GameUtility::SafeReadAllText(listPath);
  if (!list) nuvo::Log::Error("The local MD5 list could not be read: " + listPath);
  // The bundle lines, in list order; a size that is not a number counts as 0 (only names are needed).
  for (MD5Data& entry : Md5List::ReadForPreload(list.value_or(""), GameConfig::AssetBundleSuffix))
    needLoadAssetbundle.push_back(std::move(entry));
  co_await OnLoadAseetBundle(loaded);
}

nuvo::Routine Launch::OnLoadAseetBundle(bool& loaded) {
  // Why the installed version cannot start, when one of its bundles can be neither loaded nor
  // fetched again in a loadable form.
  std::string unusable;
  std::string unusableBundle;
  const int count = static_cast<int>(needLoadAssetbundle.size());
  int done = 0;
  ResourceManager* resources = ResourceManager::Instance();
  for (const MD5Data& entry : needLoadAssetbundle) {
    resources->DeleteAssetBundle(entry.name);
    const std::string path = AssetBundleUtility::GetPersistentDataPath(entry.name);
    // A bundle whose size no longer matches the list is damaged: it is repaired before it is loaded.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    bool damaged = ec || Md5List::KiloBytes(bytes) != entry.size;
    for (;;) {
      if (damaged) {
        nuvo::Log::Error("The installed bundle " + entry.name + " is damaged; fetching it again");
        bool repaired = false;
        co_await RepairBundle(entry, repaired);
        if (!repaired && PatchInstall(BundleFolder()).HasPrevious()) {
          unusable = "its bundle " + entry.name + " is damaged and could not be fetched again";
          break;
        }
        if (!repaired) {
          DialogAnswer answer{};
          co_await Ask(StartupDialog::BundleRepairFailed, answer, entry.name);
          if (answer == DialogAnswer::Quit) co_return;
          continue;
        }
      }
      std::string reason;
      std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(path, &reason);
      std::string problem;
      if (!bundle) {
        problem = "The asset bundle " + entry.name + " could not be loaded from " + path + ": " + reason;
      } else {
        try {
          resources->AddAssetBundle(std::move(bundle));
        } catch (const std::exception& e) {
          problem = "The asset bundle " + entry.name + " was refused: " + e.what();
        }
      }
      if (problem.empty()) break;
      nuvo::Log::Error("load assetbundle error!");
      nuvo::Log::Error(problem);
      if (damaged) {
        // Fetched again and still not loadable: the published file itself is at fault.
        unusable = "its bundle " + entry.name + " is not loadable (" + reason + ")";
        unusableBundle = entry.name;
        break;
      }
      damaged = true;
    }
    if (!unusable.empty()) break;
    if (done % 100 == 0) co_await nuvo::NextFrame{};
    ++done;
    SetLoadAssetBundleProgress(static_cast<float>(done) / static_cast<float>(count));
  }
  if (!unusable.empty()) {
    // The version just installed cannot start: the previous one comes back and is loaded instead.
    // With none to go back to, the dialog says which bundle failed; its retry fetches it again.
    co_await FallBackToPrevious(unusable, loaded);
    if (loaded) co_return;
    DialogAnswer answer{};
    co_await Ask(StartupDialog::BundleRepairFailed, answer, unusableBundle);
    if (answer == DialogAnswer::Quit) co_return;
    co_await OnLoadAseetBundle(loaded);
    co_return;
  }
  resources->InitAssetsMap();
  loaded = true;
}

nuvo::Routine Launch::RepairBundle(const MD5Data& entry, bool& repaired) {
  repaired = false;
  const std::string target = AssetBundleUtility::GetPersistentDataPath(entry.name);
  // The packaged set holds the same file when its list names it with the same digest.
  const std::string packagedList =
      GameUtility::CombineToNuvoPath(AssetBundleUtility::GetStreamingAssetsDataPath(), GameConfig::MD5FileName);
  bool packaged = false;
  if (const auto text = nuvo::Files::ReadAllText(packagedList)) {
    for (const MD5Data& e : Md5List::ReadForPreload(*text))
      if (e.name == entry.name && e.md5 == entry.md5) packaged = true;
  }
  if (packaged) {
    auto copied = std::make_shared<bool>(false);
    co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(AssetBundleUtility::GetStreamingAssetsDataPath(), entry.name),
                           target, copied);
    repaired = *copied && nuvo::Md5Stream::OfFile(target) == entry.md5;
    if (repaired) co_return;
  }
  if (!appVersion || appVersion->ab_url.empty() || currentPlatform.empty()) co_return;
  const StagedFile file = StagedFileOf(entry);
  std::shared_ptr<StagedDownload> download = WWWManager::Instance()->StageDownload(file);
  co_await download;
  if (!download->Verified()) {
    nuvo::Log::Error("The bundle " + entry.name + " could not be fetched again: " + download->Error());
    co_return;
  }
  // One file moved into place; the list and the record already name it.
  std::error_code ec;
  std::filesystem::remove_all(target, ec);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  std::filesystem::rename(file.staged, target, ec);
  repaired = !ec;
  if (ec) nuvo::Log::Error("The bundle " + entry.name + " could not be put in place: " + ec.message());
}

// ---------------------------------------------------------------- hand-over

void Launch::JumpLoginScene() {
  phase_ = "HandOver";
  ResetLumoEnv();
  nuvo::SceneManager::Get().LoadScene(kLoginScene);
}

nuvo::Routine Launch::HandOver() {
  phase_ = "HandOver";
  PatchInstall install(BundleFolder());
  // A version installed by this start hands over for the first time: the marker says so until the
  // login scene has loaded, so that a crash on the way is seen at the next start.
  const bool firstStart = install.HasPrevious();
  if (firstStart) {
    install.MarkStarting({endpointVersion_, appVersion ? appVersion->version : std::string()});
    WatchFirstScene();
  }
  bool started = ResetLumoEnv();
  if (firstStart) CrashWhenAskedFor();
  if (!started && firstStart) {
    bool loaded = false;
    co_await FallBackToPrevious("its entry module failed to start (see the script error above)", loaded);
    if (!loaded && !install.HasPrevious()) co_return;  // the restored version's bundles did not load
    if (loaded) started = ResetLumoEnv();
  }
  if (!started && !install.HasPrevious()) {
    // Nothing to go back to: the login scene is loaded as always, but the run says what happened.
    nuvo::Log::Error("The entry module of the installed version failed to start");
    StopAt(phase_, std::nullopt, "the entry module failed to start (see the script error in the log)");
  }
  if (report_.outcome.empty()) ReportInstall(patchEntries_.empty() ? "unchanged" : "installed", "", true);
  nuvo::SceneManager::Get().LoadScene(kLoginScene);
}

nuvo::Routine Launch::FallBackToPrevious(std::string why, bool& loaded) {
  loaded = false;
  PatchInstall install(BundleFolder());
  install.ClearStarting();
  if (!install.FallBack(appVersion ? appVersion->version : std::string(), endpointVersion_, why)) co_return;
  ReportInstall("fell_back", why, true);
  try {
    appVersion = DownloadVersionFile::GetLocalVersionForApp();
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
  needLoadAssetbundle.clear();
  ResourceManager::Instance()->ClearAllAssetBundle();
  OnLoadLuaAssetBundle();
  co_await LoadAssetBundle(loaded);
  phase_ = "HandOver";
}

void Launch::WatchFirstScene() {
  // One listener, removed by itself: the first load of the login scene after the hand-over ends the
  // new version's first start; its marker and the previous version's kept files go.
  auto id = std::make_shared<int>(0);
  *id = nuvo::SceneManager::Get().AddSceneLoadedListener([folder = BundleFolder(), id](const std::string& name) {
    if (name != kLoginScene) return;
    PatchInstall install(folder);
    install.ClearStarting();
    install.DropPrevious();
    nuvo::SceneManager::Get().RemoveSceneLoadedListener(*id);
  });
}

void Launch::CrashWhenAskedFor() const {
  // A test-only fault: the end-to-end tests make a version's first start crash, as a native fault
  // in its scripts' start would, by naming the version in this variable.
  const char* version = std::getenv("HOLDFASTS_TEST_CRASH_VERSION");
  if (version == nullptr || !appVersion || appVersion->version != version) return;
  const rlimit noCore{0, 0};  // a crash on purpose leaves no core file behind
  ::setrlimit(RLIMIT_CORE, &noCore);
  std::abort();
}

std::string Launch::ReleaseChannelOfServer() const {
  const std::string& base = update_.serverUrl;
  const std::string path = Zel_Framework::InstallReporter::ChannelPath(base.empty() ? std::string(kDefaultServerUrl) : base);
  return path.size() > 1 ? path.substr(1) : std::string(holdfasts::content_format::ReleaseChannel::Default);
}

void Launch::ReportInstall(const std::string& outcome, const std::string& reason, bool afterNextScene) {
  // One report a start: the first outcome stands (a fallback's report is not followed by "installed").
  if (!report_.outcome.empty() || !GameConfig::EnablePatch) return;
  report_.install = Zel_Framework::InstallIdentity::Get();
  report_.platform = holdfasts::content_format::VersionEndpoint::PlatformKey(currentPlatform);
  const std::string& base = update_.serverUrl;
  const std::string server = base.empty() ? std::string(kDefaultServerUrl) : base;
  report_.channel = Zel_Framework::InstallReporter::ChannelPath(server);
  report_.versionFile = endpointVersion_;
  report_.outcome = outcome;
  report_.reason = reason;
  // The listed sizes of the files the patch fetched (kilobytes in the list).
  std::int64_t kilobytes = 0;
  for (const MD5Data& entry : patchEntries_) kilobytes += entry.size;
  report_.bytes = kilobytes * 1024;
  report_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStarted_).count();
  if (afterNextScene)
    Zel_Framework::InstallReporter::SendAfterNextScene(server, report_);
  else
    Zel_Framework::InstallReporter::Send(server, report_);
}

bool Launch::ResetLumoEnv() {
  LumoManager* lumo = LumoManager::Instance();
  lumo->Restart();
  const int failuresBefore = lumo->ScriptFailureCount();
  lumo->StartHotfix(false);
  const bool started = lumo->ScriptFailureCount() == failuresBefore;
  if (appVersion) lumo->SetCurVersion(appVersion->version);
  if (isCloseWeChatPay) lumo->CloseWeChatPay();
  lumo->SetPermissionVersion(permissionVer);
  lumo->SetHotUpdateUrl(GetServerUrl());
  return started;
}

void Launch::QuitGame() { nuvo::Application::Quit(); }

// ---------------------------------------------------------------- patch screen and dialogs

void Launch::SetLoadDesc(const std::string& desc) { screen_->SetDescription(desc); }

void Launch::ShowProgress(float value) { screen_->SetProgress(value, Percent(value)); }

void Launch::SetExtractProgress(float value) { ShowProgress(value); }
void Launch::SetLoadAssetBundleProgress(float value) { ShowProgress(value); }

void Launch::Update() {
  if (!downloading) return;
  float p = WWWManager::Instance()->GetProcess();
  if (assetSize > 0) {
    p = (p * static_cast<float>(currentAssetSize) + static_cast<float>(loadAssetSize)) / static_cast<float>(assetSize);
  }
  ShowProgress(p);
}

void Launch::ShowOnControls(PatchScreen::Change change) {
  switch (change) {
    case PatchScreen::Change::Description:
      if (txtLoadDesc) txtLoadDesc->SetText(screen_->Description());
      break;
    case PatchScreen::Change::Progress:
      if (txtLoadPercent) txtLoadPercent->SetText(screen_->Percent());
      if (sliderLoad) sliderLoad->SetValue(screen_->Progress());
      break;
    case PatchScreen::Change::Dialog: {
      if (!noticeTip) break;
      const std::optional<PatchScreen::Dialog>& dialog = screen_->ShownDialog();
      if (!dialog) {
        noticeTip->HideTip();
        break;
      }
      // A click on the scene's button presses the screen's; the dialog closes itself after it.
      std::weak_ptr<PatchScreen> screen = screen_;
      auto press = [screen](std::size_t i) {
        return [screen, i] {
          if (auto s = screen.lock()) s->Press(i);
        };
      };
      const DialogText& text = dialog->text;
      if (text.buttons.size() == 1) {
        noticeTip->ShowOneBtnTip(text.title, text.message, text.buttons[0].caption, press(0));
      } else if (text.buttons.size() == 2) {
        noticeTip->ShowTwoBtnTip(text.title, text.message, text.buttons[0].caption, text.buttons[1].caption,
                                 press(0), press(1));
      } else if (text.buttons.size() == 3) {
        noticeTip->ShowThreeBtnTip(text.title, text.message, text.buttons[0].caption, text.buttons[1].caption,
                                   text.buttons[2].caption, press(0), press(1), press(2));
      }
      break;
    }
    case PatchScreen::Change::Begun:  // the screen took its values from the controls
    case PatchScreen::Change::Stopped:
      break;
  }
}

nuvo::Routine Launch::Ask(StartupDialog dialog, DialogAnswer& answer, std::string detail) {
  DialogText text = TextOf(dialog, detail);
  if (!noticeTip) {
    // Nobody can answer a dialog the scene cannot show: the start-up stays where it is.
    nuvo::Log::Error("The notice dialog is missing from the scene; cannot show: " + text.message);
    StopAt(phase_, dialog, "the notice dialog is missing from the scene");
    co_return;
  }
  Delivery<DialogAnswer> pressed;
  std::vector<DialogAnswer> answers;
  for (const DialogButton& button : text.buttons) answers.push_back(button.answer);
  screen_->ShowDialog(dialog, std::move(text),
                      [self = nuvo::Ref<Launch>(this), deliver = pressed.Deliverer(), answers, dialog](std::size_t i) {
                        // Quitting is the button's own action: it takes effect with the press, and the
                        // record of where the start-up stopped is there before the application ends.
                        if (answers[i] == DialogAnswer::Quit && self) {
                          self->StopAt(self->phase_, dialog, "quit at the dialog");
                          self->QuitGame();
                        }
                        deliver(answers[i]);
                      });
  co_await pressed.Wait(*this);
  answer = pressed.Value();
}

nuvo::Routine Launch::AskRetry(StartupDialog dialog, PhaseEnd& end) {
  DialogAnswer answer{};
  co_await Ask(dialog, answer);
  end = answer == DialogAnswer::Quit ? PhaseEnd::Stopped : PhaseEnd::Retry;
}

void Launch::StopAt(std::string_view phase, std::optional<StartupDialog> dialog, std::string reason) {
  if (!lastFailure_.empty()) reason += "; " + lastFailure_;
  screen_->SetStop({std::string(phase), dialog, std::move(reason)});
}

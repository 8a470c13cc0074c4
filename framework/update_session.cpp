#include "framework/update_session.h"

#include <charconv>
#include <iterator>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_read_ahead.h"
#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/md5_stream.h"
#include "engine/net/http.h"
#include "framework/asset_bundle_utility.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/remote_checks.h"
#include "framework/content_format/version_endpoint.h"
#include "framework/delivery.h"
#include "framework/download_md5_file.h"
#include "framework/download_version_file.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/install_identity.h"
#include "framework/install_reporter.h"
#include "framework/patch_install.h"
#include "framework/resource_manager.h"
#include "framework/www_manager.h"
#include "framework/version_name_cmd_model.h"
#include "framework/version_name_result_model.h"

namespace Zel_Framework {

using holdfasts::content_format::CdnAddress;
using holdfasts::content_format::Md5List;
using holdfasts::content_format::RemoteChecks;

namespace {

// The build code version: GameConfig.GetCsVersion() read as a decimal integer.
int BuildCodeVersion() {
  const std::string text = GameConfig::GetCsVersion();
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool NetworkReachable() { return nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable; }

// A patch file's body may exceed its listed size (whole kilobytes, rounded up) by this much before
// the download is cut: an endless or oversized answer cannot fill the disk.
constexpr std::uint64_t kListedSizeMargin = 4096;

// Whether an installed version record and MD5 list can be read as such.
bool InstallReadable(const std::string& recordPath, const std::string& listPath) {
  const std::optional<std::string> record = nuvo::Files::ReadAllText(recordPath);
  const std::optional<std::string> list = nuvo::Files::ReadAllText(listPath);
  if (!record || !list) return false;
  std::string error;
  if (!AppVersion::FromJson(*record, error)) return false;
  const auto reading = Md5List::Read(*list, holdfasts::content_format::Md5ListMode::Lenient);
  return !reading.refused && !reading.entries.empty();
}

Failure FailureOf(FailureKind kind) {
  Failure failure;
  failure.kind = kind;
  return failure;
}

// The routines a step starts beside it (the waits on a callback) run on the step's own component.
nuvo::Behaviour& OwnerOf(nuvo::Behaviour* owner) {
  if (owner == nullptr) throw std::logic_error("an update step runs inside a routine of a component");
  return *owner;
}

}  // namespace

std::string_view ToString(UpdateStep step) {
  switch (step) {
    case UpdateStep::Preparation: return "Preparation";
    case UpdateStep::Unpacking: return "Unpacking";
    case UpdateStep::VersionCheck: return "VersionCheck";
    case UpdateStep::PatchList: return "PatchList";
    case UpdateStep::SizeHint: return "SizeHint";
    case UpdateStep::PatchDownload: return "PatchDownload";
    case UpdateStep::Preload: return "Preload";
    case UpdateStep::HandOver: return "HandOver";
  }
  return "Unknown";
}

UpdateSession::UpdateSession(const nuvo::UpdateConfig& config, DownloadManager downloads, UpdateFolders folders,
                             Clock clock, UpdateObserver& observer)
    : config_(config),
      downloads_(std::move(downloads)),
      folders_(std::move(folders)),
      clock_(std::move(clock)),
      observer_(observer) {}

std::string UpdateSession::ScriptsBundleName() {
  return AssetBundleUtility::AssetBundlePathToAssetBundleName(
             AssetBundleUtility::PackagePathToAssetsPath(GameConfig::LuaScriptsFolder))
      .value_or("");
}

std::string UpdateSession::InBundles(const std::string& name) const {
  return GameUtility::CombineToNuvoPath(folders_.bundles, name);
}

std::string UpdateSession::ServerBase() const {
  return config_.serverUrl.empty() ? std::string(kDefaultServerUrl) : config_.serverUrl;
}

std::string UpdateSession::ServerUrl() const {
  return holdfasts::content_format::VersionEndpoint::Url(ServerBase());
}

// ---------------------------------------------------------------- preparation

void UpdateSession::Recover() {
  PatchInstall install(folders_.bundles);
  install.Recover();
  // A marker left by the last start: it handed over to a just-installed version and never reached
  // the login scene, so that version crashed at its first start.
  if (const std::optional<PatchInstall::StartingVersion> crashed = install.Starting()) {
    install.FallBack(crashed->version, crashed->versionFileName, "its first start crashed");
    install.ClearStarting();
  }
}

bool UpdateSession::FindInstall() {
  std::string path = InBundles(GameConfig::VersionName);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!std::filesystem::is_regular_file(path)) return false;
  if (InstallReadable(path, InBundles(GameConfig::MD5FileName))) return true;
  // An install whose record or list cannot be read is no install: the packaged content is unpacked
  // again, then the update runs. The record goes first, so a kill during the unpacking leaves a
  // first run again.
  nuvo::Log::Error("The installed version record or MD5 list cannot be read; the packaged content is unpacked again");
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return false;
}

bool UpdateSession::LoadScriptsBundle() {
  const std::string name = ScriptsBundleName();
  const std::string path = InBundles(name);
  std::string reason;
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(path, &reason);
  if (!bundle) {
    nuvo::Log::Error("The scripts asset bundle " + name + " could not be loaded from " + path + ": " + reason);
    return false;
  }
  try {
    ResourceManager::Instance()->AddAssetBundle(std::move(bundle));
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
  return true;
}

// ---------------------------------------------------------------- first-run unpacking

nuvo::RoutineOf<bool> UpdateSession::CopyOutOfPackage(std::string inFile, std::string outFile) {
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
  co_await nuvo::EndOfFrame{};
  co_return ok;
}

nuvo::RoutineOf<Result<Unpacked>> UpdateSession::Unpack() {
  observer_.OnStep(UpdateStep::Unpacking);
  observer_.OnAnnounce(UpdateStep::Unpacking);
  const std::string& persistent = folders_.bundles;
  const std::string& streaming = folders_.packaged;
  // A failed copy stops the unpacking before the version record is written, so the installation
  // is never marked complete with files missing.
  auto stopped = [](const std::string& missing) {
    nuvo::Log::Error("Unpacking stopped: " + missing);
    Failure failure = FailureOf(FailureKind::UnpackFailed);
    failure.subject = missing;
    return failure;
  };
  const std::string md5Target = GameUtility::CombineToNuvoPath(persistent, GameConfig::MD5FileName);
  std::optional<std::string> list;
  if (co_await CopyOutOfPackage(GameUtility::CombineToNuvoPath(streaming, GameConfig::MD5FileName), md5Target))
    list = GameUtility::SafeReadAllText(md5Target);
  if (!list) co_return stopped(GameConfig::MD5FileName);
  // Every line is copied by its first field, whatever its extension; blank lines name no file.
  const std::vector<MD5Data> entries = Md5List::ReadForPreload(*list);
  const int count = static_cast<int>(entries.size());
  int copiedCount = 0;
  for (const MD5Data& entry : entries) {
    const std::string source = GameUtility::CombineToNuvoPath(streaming, entry.name);
    const std::string target = GameUtility::CombineToNuvoPath(persistent, entry.name);
    nuvo::Log::Info("正在解包文件" + std::to_string(copiedCount) + ":>" + source);
    GameUtility::CheckFileAndCreateDirWhenNeeded(target);
    if (!co_await CopyOutOfPackage(source, target)) co_return stopped(entry.name);
    ++copiedCount;
    observer_.OnProgress(static_cast<float>(copiedCount) / static_cast<float>(count));
  }
  if (!co_await CopyOutOfPackage(GameUtility::CombineToNuvoPath(streaming, GameConfig::VersionName),
                                 GameUtility::CombineToNuvoPath(persistent, GameConfig::VersionName)))
    co_return stopped(GameConfig::VersionName);
  co_return Unpacked{count};
}

// ---------------------------------------------------------------- version check

nuvo::RoutineOf<Result<VersionPlan>> UpdateSession::CheckVersion(bool announce) {
  observer_.OnStep(UpdateStep::VersionCheck);
  if (announce) {
    observer_.OnAnnounce(UpdateStep::VersionCheck);
    if (!NetworkReachable()) {
      nuvo::Log::Info("网络错误，请检查网络");
      co_return FailureOf(FailureKind::NoNetwork);
    }
  }
  nuvo::Log::Info("Download Version file");
  checkStarted_ = clock_();
  downloading_ = true;
  assetSize_ = 0;
  VersionNameCmdModel command;
  command.args.platform = holdfasts::content_format::VersionEndpoint::PlatformKey(platform_);
  command.args.install = InstallIdentity::Get();  // a staged rollout reaches the same installs every start
  const std::string body = command.ToJson();
  const std::string url = ServerUrl();
  nuvo::Log::Info(url);
  nuvo::Log::Info(body);
  lastFailure_.reset();
  nuvo::HttpOptions options;
  options.maxBodyBytes = RemoteChecks::MaxEndpointAnswerBytes;  // a longer answer is a network error
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Post(url, body, std::move(options));
  co_await request;
  if (request->IsNetworkError() || request->StatusCode() != 200) {
    nuvo::Log::Info(request->Error());
    Failure failure = FailureOf(FailureKind::RequestFailed);
    failure.method = "POST";
    failure.address = url;
    failure.status = request->StatusCode();
    failure.error = request->Error();
    failure.serverText = request->Text();
    lastFailure_ = failure;
    co_return Completed({VersionResType::DownloadFail, std::nullopt});
  }
  const std::string& text = request->Text();
  nuvo::Log::Info(nuvo::Log::Body(text));
  const std::optional<VersionNameResultModel> answer = VersionNameResultModel::FromJson(text);
  // An answer that is not a record reads like an unreadable version file.
  if (!answer) co_return Completed({VersionResType::Unusual, std::nullopt});
  // Its url is fetched and its version joined into that address: anything but a web address (https
  // when the endpoint is) and a plain file name makes the answer as unreadable as one that is no record.
  if (const std::string problem = RemoteChecks::AnswerProblem(*answer, url); !problem.empty()) {
    nuvo::Log::Error(nuvo::Log::Body("version endpoint answer refused: " + problem));
    co_return Completed({VersionResType::Unusual, std::nullopt});
  }
  // The files come from the address the answer names: when libcurl is to fetch them, it loads now.
  nuvo::Http::PrepareInBackground(answer->url);
  minimumVer_ = answer->minimumVer;
  permissionVer_ = answer->permissionsVer;
  CheckiOSAPI(permissionVer_);
  nuvo::Log::Info(answer->version);
  const std::string localName = DownloadVersionFile::GetLocalVersionMD5().value_or("") +
                                GameConfig::SeparatorPattern + GameConfig::VersionName;
  nuvo::Log::Info(localName);
  endpointVersion_ = answer->version;
  // A version that failed to start is not installed again while the endpoint still names it.
  PatchInstall install(folders_.bundles);
  const std::optional<std::string> bad = install.BadVersion();
  const bool refused = bad && *bad == answer->version && localName != answer->version;
  if (bad && *bad != answer->version) install.ClearBadVersion();
  if (refused) {
    nuvo::Log::Error("The version " + answer->version +
                     " failed to start before; the installed version stays until another one is published");
    ReportInstall("refused", "it failed to start before", true);
  }
  if (localName == answer->version || isCloseWeChatPay_ || refused) {
    VersionReport report{VersionResType::DownloadSuccess, std::nullopt};
    try {
      report.version = DownloadVersionFile::GetLocalVersionForApp();
    } catch (const std::exception& e) {
      // A local record that does not parse cannot be the version in force.
      nuvo::Log::Error(e.what());
      report.type = VersionResType::Unusual;
    }
    co_return Completed(std::move(report));
  }
  const std::string address = CdnAddress::Of(answer->url, platform_, answer->version);
  Delivery<VersionReport> fetched;
  const std::shared_ptr<DownloadVersionFile> download = DownloadVersionFile::Start(
      address, GameConfig::downloadFailCount, static_cast<float>(GameConfig::downloadFailRetryDelay),
      [deliver = fetched.Deliverer()](VersionResType type, std::optional<AppVersion> version) {
        deliver({type, std::move(version)});
      },
      answer->signature, ReleaseChannelOfServer(), config_.ReleaseKeys());
  nuvo::Behaviour* owner = co_await nuvo::CurrentOwner{};
  co_await fetched.Wait(OwnerOf(owner));
  VersionReport report = std::move(fetched.Value());
  if (report.type != VersionResType::Different && report.type != VersionResType::DownloadSuccess) {
    // A refused signature (or record) says so; a download that failed is just unusable.
    Failure failure = FailureOf(FailureKind::RequestFailed);
    failure.method = "GET";
    failure.address = address;
    failure.subject = "version file";
    failure.error = download->Refusal();
    lastFailure_ = failure;
    if (!failure.error.empty()) ReportInstall("refused", failure.error, false);
  }
  co_return Completed(std::move(report));
}

Result<VersionPlan> UpdateSession::Completed(VersionReport report) {
  downloading_ = false;
  if (report.version) {
    appVersion_ = std::move(report.version);
    // The build is too old, whatever the check found: nothing else follows in this run.
    if (BuildTooOld()) {
      Failure failure = FailureOf(FailureKind::BuildTooOld);
      failure.address = appVersion_->app_url;
      return failure;
    }
  }
  switch (report.type) {
    case VersionResType::DownloadSuccess:
      return VersionPlan{appVersion_, false};
    case VersionResType::Different:
      return VersionPlan{appVersion_, true};
    case VersionResType::DownloadFail:
      nuvo::Log::Info("Version 下载失败");
      return lastFailure_ ? *lastFailure_ : FailureOf(FailureKind::RequestFailed);
    case VersionResType::Unusual:
      break;
  }
  nuvo::Log::Info("Version 解析异常");
  Failure failure = lastFailure_ ? *lastFailure_ : Failure{};
  failure.kind = FailureKind::Unreadable;
  return failure;
}

bool UpdateSession::BuildTooOld() const { return minimumVer_ > 0 && BuildCodeVersion() < minimumVer_; }

void UpdateSession::CheckiOSAPI(int permissionsVer) {
  if (permissionsVer > 0 && permissionsVer < BuildCodeVersion()) isCloseWeChatPay_ = true;
}

// ---------------------------------------------------------------- patch list, size, download, commit

nuvo::RoutineOf<Result<ChangeList>> UpdateSession::FetchLists() {
  observer_.OnStep(UpdateStep::PatchList);
  observer_.OnAnnounce(UpdateStep::PatchList);
  downloadPrepared_ = false;
  if (!NetworkReachable()) {
    nuvo::Log::Info("获取MD5文件,网络错误，请检查网络");
    co_return FailureOf(FailureKind::NoNetwork);
  }
  assetSize_ = 0;
  downloading_ = true;
  struct ListReport {
    DownloadStatus status;
    std::optional<std::vector<MD5Data>> differences;
  };
  const std::string address = CdnAddress::Of(appVersion_->ab_url, platform_, appVersion_->md5file);
  Delivery<ListReport> compared;
  DownloadMd5File::Start(address, appVersion_->md5file,
                         [deliver = compared.Deliverer()](DownloadStatus status, std::optional<std::vector<MD5Data>> list) {
                           deliver({status, std::move(list)});
                         });
  nuvo::Behaviour* owner = co_await nuvo::CurrentOwner{};
  co_await compared.Wait(OwnerOf(owner));
  ListReport& report = compared.Value();
  downloading_ = false;
  if (report.status == DownloadStatus::Done) {
    nuvo::Log::Info("MD5 文件下载完成");
    co_return std::move(report.differences).value_or(ChangeList{});
  }
  nuvo::Log::Info("MD5 文件下载失败！");
  Failure failure = FailureOf(FailureKind::ListFailed);
  failure.method = "GET";
  failure.address = address;
  failure.subject = "MD5 list";
  lastFailure_ = failure;
  // The list came but the disk refused it: the player's storage, not the network.
  if (Downloads()->LastWriteFault() != nuvo::StorageFault::None) failure.kind = FailureKind::StorageFailed;
  co_return failure;
}

DownloadPlan UpdateSession::PrepareDownload(const ChangeList& changes) {
  observer_.OnStep(UpdateStep::SizeHint);
  downloading_ = true;
  observer_.OnAnnounce(UpdateStep::SizeHint);
  for (const MD5Data& entry : changes) assetSize_ += entry.size;
  // The network is tested once: after a question the downloads begin without testing again.
  return {assetSize_, nuvo::Network::Reachability()};
}

StagedFile UpdateSession::StagedFileOf(const MD5Data& entry) {
  StagedFile file;
  file.url = CdnAddress::Of(appVersion_->ab_url, platform_, CdnAddress::RemoteName(entry));
  file.staged = PatchInstall(folders_.bundles).StagedPath(entry.md5);
  file.md5 = entry.md5;
  file.maxBytes = static_cast<std::uint64_t>(std::max(entry.size, 0)) * 1024 + kListedSizeMargin;
  patchSources_.Offer(file, entry);
  return file;
}

nuvo::RoutineOf<Result<Staged>> UpdateSession::Download(const ChangeList& changes) {
  observer_.OnStep(UpdateStep::PatchDownload);
  if (!downloadPrepared_) {
    // Staged files of another change list go; what is still to be staged must fit on the disk.
    patchEntries_ = changes;
    needUpdateResource_.assign(changes.begin(), changes.end());
    std::set<std::string> digests;
    for (const MD5Data& entry : patchEntries_) digests.insert(entry.md5);
    PatchInstall(folders_.bundles).RemoveStagedExcept(digests);
    downloadPrepared_ = true;
    spaceChecked_ = false;
  }
  if (!spaceChecked_) {
    if (Result<bool> room = CheckFreeSpace(); !room) co_return room.Error();
    spaceChecked_ = true;
    co_await LoadPatchSources();
    // While the loop below takes the files one by one, the next ones are already downloading.
    std::vector<StagedFile> ahead;
    for (std::size_t i = 1; i < needUpdateResource_.size(); ++i) ahead.push_back(StagedFileOf(needUpdateResource_[i]));
    Downloads()->Prefetch(std::move(ahead), std::max(config_.prefetch, 1));
  }
  for (;;) {
    nuvo::Log::Info("Update resource count = " + std::to_string(needUpdateResource_.size()));
    if (needUpdateResource_.empty()) break;
    if (co_await DownloadFirstEntry()) {
      // Booked: its size joins the done part of the progress, the next file begins afresh.
      loadAssetSize_ += currentAssetSize_;
      currentAssetSize_ = 0;
      failCount_ = 0;
      needUpdateResource_.pop_front();
      if (needUpdateResource_.empty()) break;
      continue;
    }
    // The disk refused the file: the player's storage is at fault, not the network.
    if (storageFault_ != nuvo::StorageFault::None) co_return FailureOf(FailureKind::StorageFailed);
    // Three attempts in a row, then the failure; asked again, the file gets one more attempt (only
    // a success resets the count).
    ++failCount_;
    if (failCount_ < GameConfig::downloadFailCount) continue;
    Failure failure = lastFailure_ ? *lastFailure_ : Failure{};
    failure.kind = FailureKind::FileFailed;
    co_return failure;
  }
  downloadPrepared_ = false;
  co_return Staged{patchEntries_};
}

Result<bool> UpdateSession::CheckFreeSpace() {
  const PatchInstall install(folders_.bundles);
  // What is staged already, from one listing of the staging folder: a fresh patch finds it empty (or
  // not there), and only the files found in it are asked for their size.
  std::unordered_set<std::string> staged;
  std::error_code listError;
  for (const auto& file : std::filesystem::directory_iterator(install.StagingFolder(), listError))
    staged.insert(file.path().filename().string());
  std::uint64_t needed = 0;
  for (const MD5Data& entry : patchEntries_) {
    std::uint64_t have = 0;
    if (staged.contains(entry.md5)) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(install.StagedPath(entry.md5), ec);
      if (!ec) have = size;
    }
    const std::uint64_t listed = static_cast<std::uint64_t>(std::max(entry.size, 0)) * 1024;
    needed += listed > have ? listed - have : 0;
  }
  const std::optional<std::uint64_t> free = nuvo::Storage::FreeBytes(folders_.bundles);
  if (!free || *free >= needed) return true;
  nuvo::Log::Error("Not enough room for the patch: " + std::to_string(needed) + " bytes needed, " +
                   std::to_string(*free) + " free in " + folders_.bundles);
  Failure failure = FailureOf(FailureKind::NoRoom);
  failure.bytes = needed;
  return failure;
}

nuvo::Routine UpdateSession::LoadPatchSources() {
  std::vector<holdfasts::content_format::DeltaEntry> deltas;
  if (const std::string url = PatchSources::DeltaListUrl(*appVersion_, platform_); !url.empty()) {
    nuvo::HttpOptions options;
    options.maxBodyBytes = RemoteChecks::MaxDeltaListBytes;
    std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Get(url, std::move(options));
    co_await request;
    if (request->Succeeded()) deltas = holdfasts::content_format::DeltaList::Read(request->Text());
    else nuvo::Log::Info("No deltas for this patch: GET " + url + " gave " + request->Error());
  }
  patchSources_ = PatchSources(*appVersion_, platform_, std::move(deltas), folders_.bundles);
}

nuvo::RoutineOf<bool> UpdateSession::DownloadFirstEntry() {
  const MD5Data entry = needUpdateResource_.front();
  currentAssetSize_ = entry.size;
  storageFault_ = nuvo::StorageFault::None;
  // Into the staging folder under its digest, checked as it streams; nothing installed changes yet.
  const StagedFile file = StagedFileOf(entry);
  std::shared_ptr<StagedDownload> download = Downloads()->StageDownload(file);
  co_await download;
  if (download->Verified()) {
    lastFailure_.reset();
    co_return true;
  }
  Failure failure = FailureOf(FailureKind::FileFailed);
  failure.method = "GET";
  failure.address = file.url;
  failure.status = download->StatusCode();
  failure.error = download->Error();
  lastFailure_ = failure;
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
  co_return false;
}

nuvo::RoutineOf<Result<Installed>> UpdateSession::Commit(const Staged& staged) {
  // The installed files, the local MD5 list and the version record change only here, once every
  // file of the patch is staged, and all in one step that a kill cannot tear.
  downloading_ = false;
  Downloads()->CancelPrefetch();
  PatchInstall install(folders_.bundles);
  std::string error;
  nuvo::StorageFault fault = nuvo::StorageFault::None;
  if (!install.Commit(staged.entries, InBundles(DownloadMd5File::remoteMD5FileName), appVersion_->ToJson(), error,
                      &fault)) {
    nuvo::Log::Error("The patch could not be installed: " + error);
    Failure failure = FailureOf(FailureKind::StorageFailed);
    failure.error = error;
    co_return failure;
  }
  nuvo::Log::Info("Patch installed: " + std::to_string(staged.entries.size()) + " files");
  co_return Installed{staged.entries.size()};
}

// ---------------------------------------------------------------- bundle preload

nuvo::RoutineOf<Result<Loaded>> UpdateSession::Preload() {
  if (!preloading_) {
    observer_.OnStep(UpdateStep::Preload);
    co_await nuvo::NextFrame{};
    observer_.OnAnnounce(UpdateStep::Preload);
    const std::string listPath = GameUtility::CombineToNuvoPath(folders_.bundles, GameConfig::MD5FileName);
    const std::optional<std::string> list = GameUtility::SafeReadAllText(listPath);
    if (!list) nuvo::Log::Error("The local MD5 list could not be read: " + listPath);
    // The bundle lines, in list order; a size that is not a number counts as 0 (only names are needed).
    std::vector<MD5Data> entries = Md5List::ReadForPreload(list.value_or(""), GameConfig::AssetBundleSuffix);
    needLoadAssetbundle_.insert(needLoadAssetbundle_.end(), std::make_move_iterator(entries.begin()),
                                std::make_move_iterator(entries.end()));
    preloading_ = true;
    preloadNext_ = 0;
    preloadDone_ = 0;
    preloadAtDamaged_ = false;
  }
  co_return co_await LoadBundles();
}

nuvo::RoutineOf<Result<Loaded>> UpdateSession::LoadBundles() {
  // Why the installed version cannot start, when one of its bundles can be neither loaded nor
  // fetched again in a loadable form.
  std::string unusable;
  std::string unusableBundle;
  const int count = static_cast<int>(needLoadAssetbundle_.size());
  ResourceManager* resources = ResourceManager::Instance();
  // The files are opened and read ahead on reader threads, those of the current frame only, and made
  // bundles here in list order. A repair may replace a file that the list names again further on,
  // so after one the files are read afresh; before the fallback loads another version, the readers
  // are gone.
  std::optional<nuvo::BundleReadAhead> ahead;
  for (; preloadNext_ < needLoadAssetbundle_.size(); ++preloadNext_) {
    // The list is not changed while the preload runs (only Preload and FallBack change it, after it).
    const MD5Data& entry = needLoadAssetbundle_[preloadNext_];
    // Asked again after a repair that failed, the same bundle is repaired again.
    bool damaged = std::exchange(preloadAtDamaged_, false);
    std::unique_ptr<nuvo::AssetBundle> bundle;
    std::string reason;
    bool opened = false;
    if (!damaged) {
      resources->DeleteAssetBundle(entry.name);
      if (!ahead) {
        ahead.emplace(GameUtility::FormatToNuvoPath(folders_.bundles), preloadNext_, needLoadAssetbundle_.size(),
                      [this](std::size_t i) { return InBundles(needLoadAssetbundle_[i].name); });
      }
      // A frame is waited after the bundles counted 0, 100, 200 ...: those up to the next are this frame's.
      const std::size_t left = preloadDone_ % 100 == 0 ? 0 : 100 - preloadDone_ % 100;
      ahead->ReadUpTo(preloadNext_ + left + 1);
      nuvo::AssetBundle::OpenedFile file = ahead->Take(preloadNext_);
      // A bundle whose size no longer matches the list is damaged: it is repaired before it is loaded.
      // The size is the one the opening saw, so the check costs no look-up of its own.
      damaged = !file.fileSize || Md5List::KiloBytes(*file.fileSize) != entry.size;
      if (damaged) {
        ahead.reset();
      } else {
        bundle = nuvo::AssetBundle::FromOpened(std::move(file), &reason);
        opened = true;
      }
    }
    for (;;) {
      if (damaged) {
        nuvo::Log::Error("The installed bundle " + entry.name + " is damaged; fetching it again");
        const bool repaired = co_await RepairBundle(entry);
        if (!repaired && HasPrevious()) {
          unusable = "its bundle " + entry.name + " is damaged and could not be fetched again";
          break;
        }
        if (!repaired) {
          preloadAtDamaged_ = true;
          Failure failure = FailureOf(FailureKind::BundleUnusable);
          failure.subject = entry.name;
          co_return failure;
        }
      }
      // Opened above on the first pass; after a repair, opened afresh.
      if (!std::exchange(opened, false)) {
        reason.clear();
        bundle = nuvo::AssetBundle::LoadFromFile(InBundles(entry.name), &reason);
      }
      std::string problem;
      if (!bundle) {
        problem =
            "The asset bundle " + entry.name + " could not be loaded from " + InBundles(entry.name) + ": " + reason;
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
      ahead.reset();
    }
    if (!unusable.empty()) break;
    if (preloadDone_ % 100 == 0) co_await nuvo::NextFrame{};
    ++preloadDone_;
    observer_.OnProgress(static_cast<float>(preloadDone_) / static_cast<float>(count));
  }
  ahead.reset();
  if (!unusable.empty()) {
    // The version just installed cannot start: the previous one comes back and is loaded instead.
    Result<Loaded> back = co_await FallBack(unusable);
    if (back || back.Error().kind != FailureKind::NoPreviousVersion) co_return back;
    // With none to go back to, the failure names the bundle; asked again, the whole list is loaded again.
    preloadNext_ = 0;
    preloadDone_ = 0;
    Failure failure = FailureOf(FailureKind::BundleUnusable);
    failure.subject = unusableBundle;
    co_return failure;
  }
  resources->InitAssetsMap();
  preloading_ = false;
  co_return Loaded{count};
}

nuvo::RoutineOf<bool> UpdateSession::RepairBundle(const MD5Data& entry) {
  const std::string target = InBundles(entry.name);
  // The packaged set holds the same file when its list names it with the same digest.
  const std::string packagedList = GameUtility::CombineToNuvoPath(folders_.packaged, GameConfig::MD5FileName);
  bool packaged = false;
  if (const auto text = nuvo::Files::ReadAllText(packagedList)) {
    for (const MD5Data& e : Md5List::ReadForPreload(*text))
      if (e.name == entry.name && e.md5 == entry.md5) packaged = true;
  }
  if (packaged) {
    const bool copied =
        co_await CopyOutOfPackage(GameUtility::CombineToNuvoPath(folders_.packaged, entry.name), target);
    if (copied && nuvo::Md5Stream::OfFile(target) == entry.md5) co_return true;
  }
  if (!appVersion_ || appVersion_->ab_url.empty() || platform_.empty()) co_return false;
  const StagedFile file = StagedFileOf(entry);
  std::shared_ptr<StagedDownload> download = Downloads()->StageDownload(file);
  co_await download;
  if (!download->Verified()) {
    nuvo::Log::Error("The bundle " + entry.name + " could not be fetched again: " + download->Error());
    co_return false;
  }
  // One file moved into place; the list and the record already name it.
  std::error_code ec;
  std::filesystem::remove_all(target, ec);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  std::filesystem::rename(file.staged, target, ec);
  if (ec) nuvo::Log::Error("The bundle " + entry.name + " could not be put in place: " + ec.message());
  co_return !ec;
}

// ---------------------------------------------------------------- hand-over

bool UpdateSession::HasPrevious() const { return PatchInstall(folders_.bundles).HasPrevious(); }

bool UpdateSession::BeginFirstStart() {
  PatchInstall install(folders_.bundles);
  // A version installed by this start hands over for the first time: the marker says so until the
  // login scene has loaded, so that a crash on the way is seen at the next start.
  if (!install.HasPrevious()) return false;
  install.MarkStarting({endpointVersion_, appVersion_ ? appVersion_->version : std::string()});
  return true;
}

nuvo::RoutineOf<Result<Loaded>> UpdateSession::FallBack(std::string why) {
  PatchInstall install(folders_.bundles);
  install.ClearStarting();
  if (!install.FallBack(appVersion_ ? appVersion_->version : std::string(), endpointVersion_, why))
    co_return FailureOf(FailureKind::NoPreviousVersion);
  ReportInstall("fell_back", why, true);
  try {
    appVersion_ = DownloadVersionFile::GetLocalVersionForApp();
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
  needLoadAssetbundle_.clear();
  preloading_ = false;
  ResourceManager::Instance()->ClearAllAssetBundle();
  LoadScriptsBundle();
  Result<Loaded> loaded = co_await Preload();
  observer_.OnStep(UpdateStep::HandOver);
  co_return loaded;
}

void UpdateSession::ReportHandOver() {
  if (report_.outcome.empty()) ReportInstall(patchEntries_.empty() ? "unchanged" : "installed", "", true);
}

std::string UpdateSession::ReleaseChannelOfServer() const {
  const std::string path = InstallReporter::ChannelPath(ServerBase());
  return path.size() > 1 ? path.substr(1) : std::string(holdfasts::content_format::ReleaseChannel::Default);
}

void UpdateSession::ReportInstall(const std::string& outcome, const std::string& reason, bool afterNextScene) {
  // One report a start: the first outcome stands (a fallback's report is not followed by "installed").
  if (!report_.outcome.empty() || !GameConfig::EnablePatch) return;
  const std::string server = ServerBase();
  report_.install = InstallIdentity::Get();
  report_.platform = holdfasts::content_format::VersionEndpoint::PlatformKey(platform_);
  report_.channel = InstallReporter::ChannelPath(server);
  report_.versionFile = endpointVersion_;
  report_.outcome = outcome;
  report_.reason = reason;
  // The listed sizes of the files the patch fetched (kilobytes in the list).
  std::int64_t kilobytes = 0;
  for (const MD5Data& entry : patchEntries_) kilobytes += entry.size;
  report_.bytes = kilobytes * 1024;
  report_.seconds = std::chrono::duration<double>(clock_() - checkStarted_).count();
  if (afterNextScene)
    InstallReporter::SendAfterNextScene(server, report_);
  else
    InstallReporter::Send(server, report_);
}

// ---------------------------------------------------------------- progress

void UpdateSession::Tick() {
  if (!downloading_) return;
  float p = Downloads()->GetProcess();
  if (assetSize_ > 0) {
    p = (p * static_cast<float>(currentAssetSize_) + static_cast<float>(loadAssetSize_)) /
        static_cast<float>(assetSize_);
  }
  observer_.OnProgress(p);
}

}  // namespace Zel_Framework

#pragma once
// The hot update as steps that return results: unpack the packaged content on a first run, check
// the version, fetch and compare the lists, download the changed files into the staging folder,
// commit them, preload the bundles, and go back to the previous version when a new one cannot
// start. It shows no dialog and knows no scene: the start-up (launcher/) decides what each failure
// means to the player, and hears of the steps and their progress through one observer.
//
// A step that fails can be asked again and goes on where it stopped: a download goes on with the
// file that failed, a preload with the bundle it could not repair.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/io/storage.h"
#include "engine/net/network.h"
#include "framework/app_version.h"
#include "framework/content_format/install_report.h"
#include "framework/md5_data.h"
#include "framework/patch_sources.h"
#include "framework/result.h"
#include "framework/staged_download.h"
#include "framework/update_config.h"
#include "framework/version_res_type.h"

namespace Zel_Framework {

class WWWManager;

// The steps of a start-up, by the names its record of a stop uses ("VersionCheck").
enum class UpdateStep { Preparation, Unpacking, VersionCheck, PatchList, SizeHint, PatchDownload, Preload, HandOver };
std::string_view ToString(UpdateStep step);

// Hears what the session does, on the main thread.
class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // A step begins (again, when it is asked again).
  virtual void OnStep(UpdateStep step) = 0;
  // The step shows itself: its description, the progress back at 0.
  virtual void OnAnnounce(UpdateStep step) = 0;
  // The progress of the running step, 0..1.
  virtual void OnProgress(float value) = 0;
};

// What the version check decided.
struct VersionPlan {
  std::optional<AppVersion> version;  // the record in force
  bool changed = false;               // it differs from the installed one: a patch follows
};
// The listed files that differ from the installed ones, in download order.
using ChangeList = std::vector<MD5Data>;
// Before the download: the patch's size and how the network is reached.
struct DownloadPlan {
  int kilobytes = 0;
  nuvo::NetworkReachability network = nuvo::NetworkReachability::NotReachable;
};
// Every file of the patch in the staging folder, checked against its digest.
struct Staged {
  std::vector<MD5Data> entries;
};
struct Installed {
  std::size_t files = 0;
};
struct Unpacked {
  int files = 0;
};
struct Loaded {
  int bundles = 0;
};

// The writable bundle folder, where the update installs, and the packaged one it unpacks from.
struct UpdateFolders {
  std::string bundles;
  std::string packaged;
};

class UpdateSession {
 public:
  using DownloadManager = std::function<WWWManager*()>;  // reached on first use
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The built-in base address of the update server, used while the configuration names none.
  static constexpr std::string_view kDefaultServerUrl = "http://127.0.0.1:8080";

  UpdateSession(const nuvo::UpdateConfig& config, DownloadManager downloads, UpdateFolders folders, Clock clock,
                UpdateObserver& observer);

  // The scripts asset bundle's file name (gamescripts.assetbundle).
  static std::string ScriptsBundleName();
  // Copies a file out of the packaged data folder to `outFile`, replacing it through a temporary
  // file beside it; gives whether the copy was made.
  static nuvo::RoutineOf<bool> CopyOutOfPackage(std::string inFile, std::string outFile);

  // Preparation: finishes a commit a kill interrupted and puts back the previous version when the
  // last start crashed on the way to the login scene.
  void Recover();
  // Whether an installed version is there (its record and list readable); an unreadable one is
  // removed, so the packaged content is unpacked again.
  bool FindInstall();
  // Loads the installed scripts asset bundle into the resource manager; false when it does not load.
  bool LoadScriptsBundle();
  void SetPlatform(std::string platform) { platform_ = std::move(platform); }

  nuvo::RoutineOf<Result<Unpacked>> Unpack();
  // `announce`: the check is entered afresh (its step shown, the network tested first).
  nuvo::RoutineOf<Result<VersionPlan>> CheckVersion(bool announce);
  nuvo::RoutineOf<Result<ChangeList>> FetchLists();
  DownloadPlan PrepareDownload(const ChangeList& changes);
  nuvo::RoutineOf<Result<Staged>> Download(const ChangeList& changes);
  nuvo::RoutineOf<Result<Installed>> Commit(const Staged& staged);
  nuvo::RoutineOf<Result<Loaded>> Preload();

  // Hand-over. A version installed by this start marks its first start (true when it is one).
  bool BeginFirstStart();
  bool HasPrevious() const;
  // The version just installed cannot start (`why`): the previous one comes back and its bundles
  // are loaded. NoPreviousVersion when there is none.
  nuvo::RoutineOf<Result<Loaded>> FallBack(std::string why);
  // Reports the start's outcome ("installed" or "unchanged") once the login scene has loaded,
  // unless one was reported already.
  void ReportHandOver();

  // Called once a frame: shows the progress of the downloads while they run.
  void Tick();
  bool Downloading() const { return downloading_; }
  // The version endpoint: the update server's base address and the endpoint's path.
  std::string ServerUrl() const;
  // The version facts the scripts are given.
  const std::optional<AppVersion>& Version() const { return appVersion_; }
  bool WeChatPayClosed() const { return isCloseWeChatPay_; }
  int PermissionVersion() const { return permissionVer_; }
  // The last request that failed, in one line; empty once a later one was made or a file came.
  std::string LastFailure() const { return lastFailure_ ? lastFailure_->Summary() : std::string(); }

 private:
  struct VersionReport {
    VersionResType type;
    std::optional<AppVersion> version;
  };
  Result<VersionPlan> Completed(VersionReport report);
  bool BuildTooOld() const;
  void CheckiOSAPI(int permissionsVer);

  Result<bool> CheckFreeSpace();
  nuvo::Routine LoadPatchSources();
  nuvo::RoutineOf<bool> DownloadFirstEntry();
  StagedFile StagedFileOf(const MD5Data& entry);

  nuvo::RoutineOf<Result<Loaded>> LoadBundles();
  nuvo::RoutineOf<bool> RepairBundle(const MD5Data& entry);

  void ReportInstall(const std::string& outcome, const std::string& reason, bool afterNextScene);
  std::string ServerBase() const;
  std::string ReleaseChannelOfServer() const;
  std::string InBundles(const std::string& name) const;
  WWWManager* Downloads() const { return downloads_(); }

  const nuvo::UpdateConfig& config_;
  DownloadManager downloads_;
  UpdateFolders folders_;
  Clock clock_;
  UpdateObserver& observer_;
  std::string platform_;

  // The version check's facts.
  std::optional<AppVersion> appVersion_;
  int minimumVer_ = 0;
  int permissionVer_ = 0;
  bool isCloseWeChatPay_ = false;
  // The version file name the endpoint named, remembered as bad if that version fails to start.
  std::string endpointVersion_;
  std::optional<Failure> lastFailure_;

  // The patch: its whole change list, the files still to come (the first one in flight), sizes in
  // kilobytes for the progress, and how far a download asked again has come.
  std::vector<MD5Data> patchEntries_;
  std::deque<MD5Data> needUpdateResource_;
  PatchSources patchSources_;
  int assetSize_ = 0;
  int loadAssetSize_ = 0;
  int currentAssetSize_ = 0;
  int failCount_ = 0;
  bool downloading_ = false;
  bool downloadPrepared_ = false;
  bool spaceChecked_ = false;
  nuvo::StorageFault storageFault_ = nuvo::StorageFault::None;

  // The preload: its bundles, how far it came, and whether it stopped at a bundle it could not repair.
  std::vector<MD5Data> needLoadAssetbundle_;
  bool preloading_ = false;
  std::size_t preloadNext_ = 0;
  int preloadDone_ = 0;
  bool preloadAtDamaged_ = false;

  // What this start did with the endpoint's release, reported to the update server.
  holdfasts::content_format::InstallReport report_;
  std::chrono::steady_clock::time_point checkStarted_;
};

}  // namespace Zel_Framework

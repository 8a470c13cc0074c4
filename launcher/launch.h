#pragma once
// The launcher: takes the application from the scene "Launch" to "LogInScene". Its start routine
// reads as the start-up goes: prepare the patch screen, the scripts and the Lua environment; then,
// with patching on, unpack on a first run, check the version, fetch and compare the lists, give the
// size hint, download, commit, preload, and hand over to the scripts.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/app_version.h"
#include "framework/content_format/install_report.h"
#include "framework/download_status.h"
#include "framework/md5_data.h"
#include "framework/patch_sources.h"
#include "framework/staged_download.h"
#include "framework/update_config.h"
#include "framework/version_res_type.h"
#include "launcher/patch_screen.h"
#include "launcher/startup_dialog.h"
#include "launcher/ui_notice_tip.h"

class Launch : public nuvo::Behaviour {
 public:
  // The launcher reads its settings (the update server, the release keys, the prefetch) from
  // `update`, which must outlive it, and writes its patch screen into `screen` (a screen of its own
  // when none is given).
  explicit Launch(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);
  ~Launch() override;
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Data of the running start-up, in the documented order.
  std::string luaAssetBunleName;
  nuvo::Ref<nuvo::Slider> sliderLoad;
  nuvo::Ref<nuvo::Text> txtLoadPercent;
  nuvo::Ref<nuvo::Text> txtLoadDesc;
  nuvo::Ref<UINoticeTip> noticeTip;
  std::string currentPlatform;
  int assetSize = 0;
  int loadAssetSize = 0;
  int currentAssetSize = 0;
  int failCount = 0;
  bool downloading = false;
  std::deque<Zel_Framework::MD5Data> needUpdateResource;  // a deque: each file done leaves from the front
  std::vector<Zel_Framework::MD5Data> needLoadAssetbundle;
  std::optional<Zel_Framework::AppVersion> appVersion;
  bool isExistAssetBundle = false;
  int minimumVer = 0;
  int permissionVer = 0;
  bool isCloseWeChatPay = false;

  // The update server's built-in base address, used while the host context names none.
  static constexpr std::string_view kDefaultServerUrl = "http://127.0.0.1:8080";

  // Public members, reachable from scripts too.
  // The version endpoint: the update server's base address followed by the endpoint's path.
  std::string GetServerUrl() const;
  // Runs the version check again, and from it the rest of the update and the hand-over.
  void OnDownloadVerFile();
  // Copies a file out of the packaged data folder to `outFile`, replacing it through a temporary
  // file beside it. When `succeeded` is given it receives whether the copy was made.
  static nuvo::Routine AsyncCopyFile(std::string inFile, std::string outFile,
                                     std::shared_ptr<bool> succeeded = nullptr);

  // Engine callbacks: the start routine runs before the first frame tick; the tick shows progress.
  void Start() override;
  void Update() override;

  // The patch-screen file list: files copied out of the package before the patch screen binds.
  static const std::vector<std::string>& PatchScreenFiles();
  // Size text of the size hint: "512KB", "1.50MB", "1,234.00MB" (size in kilobytes).
  static std::string FileSizeFormat(int size);

 private:
  // How a phase of the update ended: go on, ask the version endpoint again, or stop here.
  enum class PhaseEnd { Done, Retry, Stopped };

  // The whole start-up.
  nuvo::Routine StartUp();

  // Preparation.
  void SetLocalVersionExist();
  nuvo::Routine InitPatchScreen();
  nuvo::Routine CopyPatchAssetBundle();
  nuvo::Routine OnLoadPatchScreen();
  nuvo::Routine InitLuaAssetBundle();
  void OnLoadLuaAssetBundle();

  // First-run unpacking, asked again until it is done or the user quits.
  nuvo::Routine Unpack();
  nuvo::Routine OnExtractResource(std::string& missing);

  // From the version check to the hand-over. `announce`: the check is entered afresh (its
  // description shown, the network tested first); otherwise it asks the endpoint at once.
  nuvo::Routine UpdateAndHandOver(bool announce);

  // Version check.
  nuvo::Routine CheckVersion(bool announce, PhaseEnd& end, bool& changed);
  nuvo::Routine DownloadVersionCompleted(Zel_Framework::VersionResType type,
                                         std::optional<Zel_Framework::AppVersion> version, PhaseEnd& end,
                                         bool& changed);
  bool CheckBigVersion() const;
  void CheckiOSAPI(int permissionsVer);
  void DownloadApp();

  // Patch list, size hint, patch download and commit.
  nuvo::Routine DownloadMD5File(PhaseEnd& end);
  nuvo::Routine DownloadFileSizeHint(PhaseEnd& end);
  nuvo::Routine UpdateResource(PhaseEnd& end);
  // Room on the writable folder's file system for what is still to be staged, asked again until
  // there is or the user quits.
  nuvo::Routine CheckFreeSpace(PhaseEnd& end);
  nuvo::Routine DownloadFirstEntry(bool& ok);
  void CheckAllUpdateDone();
  // The compressed files and the deltas the version record offers (its deltas list fetched here; a
  // list that cannot be had only means whole files).
  nuvo::Routine LoadPatchSources();
  // The commit of the staged patch (see Zel_Framework::PatchInstall), asked again after a storage
  // failure until it is made or the user quits.
  nuvo::Routine UpdateFinish(PhaseEnd& end);

  // Bundle preload.
  nuvo::Routine LoadAssetBundle(bool& loaded);
  nuvo::Routine OnLoadAseetBundle(bool& loaded);
  // Fetches a damaged installed bundle again: copied from the package when the packaged list has
  // its digest, otherwise from the CDN; `repaired` tells whether the file now has its digest.
  nuvo::Routine RepairBundle(const Zel_Framework::MD5Data& entry, bool& repaired);

  // Hand-over. HandOver starts the entry module of the installed version; when a just-installed
  // version fails to start it, the previous install is put back and started instead.
  nuvo::Routine HandOver();
  // A just-installed version cannot start (`why`): the previous install comes back (one line names
  // the refused version, see PatchInstall::FallBack), that version is remembered as bad, and the
  // previous version's bundles are loaded (`loaded`). Nothing happens without a previous install.
  nuvo::Routine FallBackToPrevious(std::string why, bool& loaded);
  // Clears the start marker and drops the previous install once the login scene has loaded.
  void WatchFirstScene();
  // The test-only crash of a version's first start (HOLDFASTS_TEST_CRASH_VERSION names the version).
  void CrashWhenAskedFor() const;
  void JumpLoginScene();
  // Restarts the Lua environment, starts the entry module and publishes the version facts; false
  // when starting the entry module raised a script error.
  bool ResetLumoEnv();
  void QuitGame();

  // Patch screen.
  void SetLoadDesc(const std::string& desc);
  void SetExtractProgress(float value);
  void SetLoadAssetBundleProgress(float value);
  void ShowProgress(float value);
  // Mirrors the patch screen onto the scene's controls.
  void ShowOnControls(PatchScreen::Change change);

  // Shows the dialog and waits for a press; a button that quits has quit by then.
  nuvo::Routine Ask(StartupDialog dialog, DialogAnswer& answer, std::string detail = {});
  // A failure dialog whose "确定" asks the version endpoint again.
  nuvo::Routine AskRetry(StartupDialog dialog, PhaseEnd& end);
  // Records that the start-up ends here, in `phase`, for `reason`.
  void StopAt(std::string_view phase, std::optional<StartupDialog> dialog, std::string reason);

  // The writable bundle folder.
  std::string BundleFolder() const;
  // The staged download of one listed file, with its body capped near the listed size.
  Zel_Framework::StagedFile StagedFileOf(const Zel_Framework::MD5Data& entry) const;

  const nuvo::UpdateConfig& update_;
  std::shared_ptr<PatchScreen> screen_;
  int screenObserver_ = 0;
  std::string phase_ = "Preparation";
  // Whether the start routine loaded the scripts asset bundle from its file.
  bool luaBundleLoaded_ = false;
  // The whole change list of the running patch (needUpdateResource loses its entries as they come).
  std::vector<Zel_Framework::MD5Data> patchEntries_;
  Zel_Framework::PatchSources patchSources_;
  // The version file name the endpoint named, remembered as bad if that version fails to start.
  std::string endpointVersion_;
  // The disk refused the last patch file.
  nuvo::StorageFault storageFault_ = nuvo::StorageFault::None;
  // The last request that failed, in words (address, status, the server's error text), for the
  // record of where the start-up stopped; cleared when the next request is made.
  std::string lastFailure_;
  // What this start did with the endpoint's release, reported to the update server (InstallReporter).
  holdfasts::content_format::InstallReport report_;
  std::chrono::steady_clock::time_point checkStarted_;
  // Fills the report's facts and sends it: at once, or once the login scene has loaded.
  void ReportInstall(const std::string& outcome, const std::string& reason, bool afterNextScene);
  // The release channel the update server's base address names ("default" without a path).
  std::string ReleaseChannelOfServer() const;
};

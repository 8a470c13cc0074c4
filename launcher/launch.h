#pragma once
// The launcher: takes the application from the scene "Launch" to "LogInScene". Its start routine
// prepares the patch screen, the scripts and the Lua environment; then, with patching on, it runs
// the update's steps (Zel_Framework::UpdateSession) and decides what each failure means to the
// player: which dialog, and whether its "确定" asks the step again, the version check again, or
// opens the download page. Last it hands over to the scripts.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/result.h"
#include "framework/update_session.h"
#include "launcher/patch_screen.h"
#include "launcher/startup_dialog.h"
#include "launcher/ui_notice_tip.h"

class Launch : public nuvo::Behaviour, private Zel_Framework::UpdateObserver {
 public:
  // The launcher reads its settings (the update server, the release keys, the prefetch) from
  // `update`, which must outlive it, and writes its patch screen into `screen` (a screen of its own
  // when none is given).
  explicit Launch(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen = nullptr);
  ~Launch() override;
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Public members, reachable from scripts too.
  // The version endpoint: the update server's base address followed by the endpoint's path.
  std::string GetServerUrl() const;
  // Runs the version check again, and from it the rest of the update and the hand-over.
  void OnDownloadVerFile();
  // Copies a file out of the packaged data folder to `outFile`, replacing it through a temporary
  // file beside it (UpdateSession::CopyOutOfPackage, which also says whether the copy was made).
  static nuvo::Routine AsyncCopyFile(std::string inFile, std::string outFile);

  // Engine callbacks: the start routine runs before the first frame tick; the tick shows progress.
  void Start() override;
  void Update() override;

  // While set, the frame tick shows the progress of the downloads.
  bool Downloading() const { return session_.Downloading(); }

  // The patch-screen file list: files copied out of the package before the patch screen binds.
  static const std::vector<std::string>& PatchScreenFiles();
  // Size text of the size hint: "512KB", "1.50MB", "1,234.00MB" (size in kilobytes).
  static std::string FileSizeFormat(int size);

 private:
  // The whole start-up, and from the version check on (what a script's OnDownloadVerFile starts).
  nuvo::Routine StartUp();
  nuvo::Routine UpdateAndHandOver(bool announce);

  // Preparation.
  nuvo::Routine InitPatchScreen();
  nuvo::Routine CopyPatchAssetBundle();
  nuvo::Routine OnLoadPatchScreen();
  nuvo::Routine InitLuaAssetBundle();

  // A step asked again after each failure's dialog until it succeeds (the value) or the user quits.
  template <class T, class Step>
  nuvo::RoutineOf<std::optional<T>> UntilDone(Step step);
  // The size hint: asks before a download off Wi-Fi; false when the user quits.
  nuvo::RoutineOf<bool> DownloadFileSizeHint(const Zel_Framework::ChangeList& changes);
  // The preload's failures answered until its bundles are loaded; false when they are not.
  nuvo::RoutineOf<bool> SettlePreload(Zel_Framework::Result<Zel_Framework::Loaded> result);

  // Hand-over. HandOver starts the entry module of the installed version; when a just-installed
  // version fails to start it, the previous install is put back and started instead.
  nuvo::Routine HandOver();
  // Clears the start marker and drops the previous install once the login scene has loaded.
  void WatchFirstScene();
  // The test-only crash of a version's first start (HOLDFASTS_TEST_CRASH_VERSION names the version).
  void CrashWhenAskedFor() const;
  void JumpLoginScene();
  // Restarts the Lua environment, starts the entry module and publishes the version facts; false
  // when starting the entry module raised a script error.
  bool ResetLumoEnv();
  void QuitGame();

  // The session's observer: the step is the record's phase, its caption the description label.
  void OnStep(Zel_Framework::UpdateStep step) override;
  void OnAnnounce(Zel_Framework::UpdateStep step) override;
  void OnProgress(float value) override;
  void SetLoadDesc(const std::string& desc);
  // Mirrors the patch screen onto the scene's controls.
  void ShowOnControls(PatchScreen::Change change);

  // The failure's dialog; true when its "确定" asks again (the build too old opens the download
  // page and ends the start-up).
  nuvo::RoutineOf<bool> Retry(const Zel_Framework::Failure& failure);
  // Shows the dialog and waits for a press; a button that quits has quit by then.
  nuvo::RoutineOf<DialogAnswer> Ask(StartupDialog dialog, std::string detail = {});
  // Records that the start-up ends here, in the running phase, for `reason`.
  void StopAt(std::optional<StartupDialog> dialog, std::string reason);

  std::shared_ptr<PatchScreen> screen_;
  int screenObserver_ = 0;
  Zel_Framework::UpdateSession session_;
  Zel_Framework::UpdateStep phase_ = Zel_Framework::UpdateStep::Preparation;
  // The scripts asset bundle's file name (luaAssetBunleName).
  std::string luaAssetBunleName_;
  // The patch screen's controls in the scene.
  nuvo::Ref<nuvo::Slider> sliderLoad_;
  nuvo::Ref<nuvo::Text> txtLoadPercent_;
  nuvo::Ref<nuvo::Text> txtLoadDesc_;
  nuvo::Ref<UINoticeTip> noticeTip_;
  std::string currentPlatform_;
  // A local version record was found at start: this is not a first run.
  bool isExistAssetBundle_ = false;
  // Whether the start routine loaded the scripts asset bundle from its file.
  bool luaBundleLoaded_ = false;
};

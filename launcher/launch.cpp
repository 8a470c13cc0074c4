#include "launcher/launch.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "framework/asset_bundle_utility.h"
#include "framework/delivery.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/patch_install.h"
#include "framework/resource_manager.h"
#include "framework/www_manager.h"
#include "luahost/lumo_manager.h"

using Zel_Framework::AssetBundleUtility;
using Zel_Framework::Failure;
using Zel_Framework::FailureKind;
using Zel_Framework::GameConfig;
using Zel_Framework::LumoManager;
using Zel_Framework::Result;
using Zel_Framework::UpdateStep;

namespace {

constexpr const char* kLoginScene = "LogInScene";

std::string Percent(float value) { return std::to_string(static_cast<int>(value * 100.0f)) + "%"; }

// Which dialog a failure of the update shows. A missing network is asked about where it was missed.
struct DialogRule {
  FailureKind kind;
  std::optional<UpdateStep> step;  // any step when empty
  StartupDialog dialog;
};
constexpr DialogRule kDialogRules[] = {
    {FailureKind::NoNetwork, UpdateStep::VersionCheck, StartupDialog::VersionCheckNoNetwork},
    {FailureKind::NoNetwork, UpdateStep::PatchList, StartupDialog::PatchListNoNetwork},
    {FailureKind::BuildTooOld, std::nullopt, StartupDialog::BuildTooOld},
    {FailureKind::RequestFailed, std::nullopt, StartupDialog::VersionCheckFailed},
    {FailureKind::Unreadable, std::nullopt, StartupDialog::VersionFileUnreadable},
    {FailureKind::ListFailed, std::nullopt, StartupDialog::PatchListFailed},
    {FailureKind::NoRoom, std::nullopt, StartupDialog::StorageTooSmall},
    {FailureKind::StorageFailed, std::nullopt, StartupDialog::StorageFailed},
    {FailureKind::FileFailed, std::nullopt, StartupDialog::PatchFileFailed},
    {FailureKind::UnpackFailed, std::nullopt, StartupDialog::UnpackingFailed},
    {FailureKind::BundleUnusable, std::nullopt, StartupDialog::BundleRepairFailed},
};

StartupDialog DialogFor(const Failure& failure, UpdateStep step) {
  for (const DialogRule& rule : kDialogRules)
    if (rule.kind == failure.kind && (!rule.step || *rule.step == step)) return rule.dialog;
  throw std::logic_error("no dialog for the failure " + std::string(ToString(failure.kind)) + " in " +
                         std::string(ToString(step)));
}

// What the dialog's message names: the file, the bundle, the room needed.
std::string DetailOf(const Failure& failure) {
  if (failure.kind == FailureKind::NoRoom) return Launch::FileSizeFormat(static_cast<int>((failure.bytes + 1023) / 1024));
  return failure.subject;
}

// The description label of each step that shows itself.
std::string CaptionOf(UpdateStep step) {
  switch (step) {
    case UpdateStep::Unpacking: return "正在初始化场景";
    case UpdateStep::VersionCheck: return "获取版本文件";
    case UpdateStep::PatchList: return "获取补丁列表";
    case UpdateStep::SizeHint: return "更新资源文件";
    case UpdateStep::Preload: return "加载资源文件";
    default: return {};
  }
}

}  // namespace

Launch::Launch(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen)
    : screen_(screen ? std::move(screen) : std::make_shared<PatchScreen>()),
      session_(update, [] { return Zel_Framework::WWWManager::Instance(); },
               {AssetBundleUtility::GetPersistentDataPath(), AssetBundleUtility::GetStreamingAssetsDataPath()},
               [] { return std::chrono::steady_clock::now(); }, *this),
      luaAssetBunleName_(Zel_Framework::UpdateSession::ScriptsBundleName()) {
  screenObserver_ = screen_->AddObserver([this](PatchScreen::Change change) { ShowOnControls(change); });
}

Launch::~Launch() { screen_->RemoveObserver(screenObserver_); }

std::string Launch::GetServerUrl() const { return session_.ServerUrl(); }

const std::vector<std::string>& Launch::PatchScreenFiles() {
  static const std::vector<std::string> files;
  return files;
}

void Launch::Start() { StartRoutine("StartUp", StartUp()); }

void Launch::OnDownloadVerFile() { StartRoutine(UpdateAndHandOver(false)); }

nuvo::Routine Launch::AsyncCopyFile(std::string inFile, std::string outFile) {
  co_await Zel_Framework::UpdateSession::CopyOutOfPackage(std::move(inFile), std::move(outFile));
}

// ---------------------------------------------------------------- the start-up

nuvo::Routine Launch::StartUp() {
  // Preparation: the patch screen, the scripts asset bundle, the Lua environment, the platform.
  // A commit that a kill interrupted is finished before anything reads the bundle folder.
  if (GameConfig::EnablePatch) {
    session_.Recover();
    isExistAssetBundle_ = session_.FindInstall();
  }
  Zel_Framework::ResourceManager::Instance()->ClearAllAssetBundle();
  co_await InitPatchScreen();
  co_await InitLuaAssetBundle();
  LumoManager::Instance()->Init();
  LumoManager::Instance()->StartHotfix(false);
  const std::optional<std::string> platform = AssetBundleUtility::GetPlatformName(nuvo::Application::Platform());
  currentPlatform_ = platform.value_or("");
  session_.SetPlatform(currentPlatform_);
  nuvo::Log::Info(currentPlatform_);

  if (!GameConfig::EnablePatch) {
    // Without patching no update address is built, so any platform can hand over.
    JumpLoginScene();
    co_return;
  }
  // On a later run a damaged scripts bundle is fetched again at the preload, like any other bundle.
  if (!luaBundleLoaded_ && !isExistAssetBundle_) {
    // The update would only fail on the missing scripts and put a retry dialog in place of this one.
    co_await Ask(StartupDialog::ScriptsBundleMissing, luaAssetBunleName_);
    co_return;
  }
  if (!platform) {
    // No platform name means no addresses to update from: say so instead of stopping silently.
    co_await Ask(StartupDialog::PlatformUnsupported, nuvo::Application::PlatformName(nuvo::Application::Platform()));
    co_return;
  }
  if (!isExistAssetBundle_) {
    const std::optional<Zel_Framework::Unpacked> unpacked =
        co_await UntilDone<Zel_Framework::Unpacked>([this] { return session_.Unpack(); });
    if (!unpacked) co_return;
  }
  co_await UpdateAndHandOver(true);
}

nuvo::Routine Launch::UpdateAndHandOver(bool announce) {
  // A failure of the version check or of the lists asks the version endpoint again.
  for (;; announce = false) {
    Result<Zel_Framework::VersionPlan> plan = co_await session_.CheckVersion(announce);
    if (!plan) {
      if (co_await Retry(plan.Error())) continue;
      co_return;
    }
    if (!plan->changed) break;
    Result<Zel_Framework::ChangeList> changes = co_await session_.FetchLists();
    if (!changes) {
      if (co_await Retry(changes.Error())) continue;
      co_return;
    }
    if (!co_await DownloadFileSizeHint(changes.Value())) co_return;
    const std::optional<Zel_Framework::Staged> staged =
        co_await UntilDone<Zel_Framework::Staged>([&] { return session_.Download(changes.Value()); });
    if (!staged) co_return;
    if (!co_await UntilDone<Zel_Framework::Installed>([&] { return session_.Commit(*staged); })) co_return;
    break;
  }
  Result<Zel_Framework::Loaded> preloaded = co_await session_.Preload();
  if (!co_await SettlePreload(std::move(preloaded))) co_return;
  co_await HandOver();
}

template <class T, class Step>
nuvo::RoutineOf<std::optional<T>> Launch::UntilDone(Step step) {
  for (;;) {
    Result<T> result = co_await step();
    if (result) co_return std::move(result.Value());
    if (!co_await Retry(result.Error())) co_return std::nullopt;
  }
}

nuvo::RoutineOf<bool> Launch::DownloadFileSizeHint(const Zel_Framework::ChangeList& changes) {
  const Zel_Framework::DownloadPlan plan = session_.PrepareDownload(changes);
  if (plan.network == nuvo::NetworkReachability::ReachableViaLocalAreaNetwork) co_return true;
  if (plan.network == nuvo::NetworkReachability::NotReachable) {
    nuvo::Log::Info("下载补丁,网络错误，请检查网络");
    const DialogAnswer answer = co_await Ask(StartupDialog::PatchNoNetwork);
    co_return answer == DialogAnswer::Confirm;
  }
  nuvo::Log::Info("不是wifi,提示下载大小");
  const DialogAnswer answer = co_await Ask(StartupDialog::PatchSizeHint, FileSizeFormat(plan.kilobytes));
  co_return answer == DialogAnswer::Confirm;
}

nuvo::RoutineOf<bool> Launch::SettlePreload(Result<Zel_Framework::Loaded> result) {
  // A bundle that cannot be repaired, with no previous version to go back to: its dialog's retry
  // repairs it again.
  while (!result) {
    if (result.Error().kind == FailureKind::NoPreviousVersion) co_return false;
    const bool again = co_await Retry(result.Error());
    if (!again) co_return false;
    result = co_await session_.Preload();
  }
  co_return true;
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

// ---------------------------------------------------------------- preparation

nuvo::Routine Launch::InitPatchScreen() {
  if (GameConfig::EnablePatch && !isExistAssetBundle_) co_await CopyPatchAssetBundle();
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
  if (auto* o = child("LoadingBar")) sliderLoad_ = o->GetComponent<nuvo::Slider>();
  if (auto* o = child("LoadingPercent")) txtLoadPercent_ = o->GetComponent<nuvo::Text>();
  if (auto* o = child("LoadingDesc")) txtLoadDesc_ = o->GetComponent<nuvo::Text>();
  if (auto* o = child("UINoticeTip")) noticeTip_ = o->GetComponent<UINoticeTip>();
  // Until the first phase the screen shows what the scene shows.
  screen_->Begin(txtLoadDesc_ ? txtLoadDesc_->GetText() : std::string(), sliderLoad_ ? sliderLoad_->Value() : 0.0f,
                 txtLoadPercent_ ? txtLoadPercent_->GetText() : std::string());
  co_return;
}

nuvo::Routine Launch::InitLuaAssetBundle() {
  if (GameConfig::EnablePatch) {
    nuvo::Log::Info(std::string("Init Lua Assetbundle ") + (isExistAssetBundle_ ? "True" : "False"));
    if (!isExistAssetBundle_) {
      co_await AsyncCopyFile(
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetStreamingAssetsDataPath(), luaAssetBunleName_),
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetPersistentDataPath(), luaAssetBunleName_));
    }
    luaBundleLoaded_ = session_.LoadScriptsBundle();
  }
  co_await nuvo::NextFrame{};
}

// ---------------------------------------------------------------- hand-over

void Launch::JumpLoginScene() {
  phase_ = UpdateStep::HandOver;
  ResetLumoEnv();
  nuvo::SceneManager::Get().LoadScene(kLoginScene);
}

nuvo::Routine Launch::HandOver() {
  phase_ = UpdateStep::HandOver;
  const bool firstStart = session_.BeginFirstStart();
  if (firstStart) WatchFirstScene();
  bool started = ResetLumoEnv();
  if (firstStart) CrashWhenAskedFor();
  if (!started && firstStart) {
    Result<Zel_Framework::Loaded> back =
        co_await session_.FallBack("its entry module failed to start (see the script error above)");
    const bool loaded = co_await SettlePreload(std::move(back));
    if (!loaded && !session_.HasPrevious()) co_return;  // the restored version's bundles did not load
    if (loaded) started = ResetLumoEnv();
  }
  if (!started && !session_.HasPrevious()) {
    // Nothing to go back to: the login scene is loaded as always, but the run says what happened.
    nuvo::Log::Error("The entry module of the installed version failed to start");
    StopAt(std::nullopt, "the entry module failed to start (see the script error in the log)");
  }
  session_.ReportHandOver();
  nuvo::SceneManager::Get().LoadScene(kLoginScene);
}

void Launch::WatchFirstScene() {
  // One listener, removed by itself: the first load of the login scene after the hand-over ends the
  // new version's first start; its marker and the previous version's kept files go.
  auto id = std::make_shared<int>(0);
  *id = nuvo::SceneManager::Get().AddSceneLoadedListener(
      [folder = AssetBundleUtility::GetPersistentDataPath(), id](const std::string& name) {
        if (name != kLoginScene) return;
        Zel_Framework::PatchInstall install(folder);
        install.ClearStarting();
        install.DropPrevious();
        nuvo::SceneManager::Get().RemoveSceneLoadedListener(*id);
      });
}

void Launch::CrashWhenAskedFor() const {
  // A test-only fault: the end-to-end tests make a version's first start crash, as a native fault
  // in its scripts' start would, by naming the version in this variable.
  const char* version = std::getenv("HOLDFASTS_TEST_CRASH_VERSION");
  if (version == nullptr || !session_.Version() || session_.Version()->version != version) return;
  const rlimit noCore{0, 0};  // a crash on purpose leaves no core file behind
  ::setrlimit(RLIMIT_CORE, &noCore);
  std::abort();
}

bool Launch::ResetLumoEnv() {
  LumoManager* lumo = LumoManager::Instance();
  lumo->Restart();
  const int failuresBefore = lumo->ScriptFailureCount();
  lumo->StartHotfix(false);
  const bool started = lumo->ScriptFailureCount() == failuresBefore;
  if (session_.Version()) lumo->SetCurVersion(session_.Version()->version);
  if (session_.WeChatPayClosed()) lumo->CloseWeChatPay();
  lumo->SetPermissionVersion(session_.PermissionVersion());
  lumo->SetHotUpdateUrl(GetServerUrl());
  return started;
}

void Launch::QuitGame() { nuvo::Application::Quit(); }

// ---------------------------------------------------------------- patch screen and dialogs

void Launch::OnStep(UpdateStep step) { phase_ = step; }

void Launch::OnAnnounce(UpdateStep step) { SetLoadDesc(CaptionOf(step)); }

void Launch::OnProgress(float value) { screen_->SetProgress(value, Percent(value)); }

void Launch::SetLoadDesc(const std::string& desc) { screen_->SetDescription(desc); }

void Launch::Update() { session_.Tick(); }

void Launch::ShowOnControls(PatchScreen::Change change) {
  switch (change) {
    case PatchScreen::Change::Description:
      if (txtLoadDesc_) txtLoadDesc_->SetText(screen_->Description());
      break;
    case PatchScreen::Change::Progress:
      if (txtLoadPercent_) txtLoadPercent_->SetText(screen_->Percent());
      if (sliderLoad_) sliderLoad_->SetValue(screen_->Progress());
      break;
    case PatchScreen::Change::Dialog: {
      if (!noticeTip_) break;
      const std::optional<PatchScreen::Dialog>& dialog = screen_->ShownDialog();
      if (!dialog) {
        noticeTip_->HideTip();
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
        noticeTip_->ShowOneBtnTip(text.title, text.message, text.buttons[0].caption, press(0));
      } else if (text.buttons.size() == 2) {
        noticeTip_->ShowTwoBtnTip(text.title, text.message, text.buttons[0].caption, text.buttons[1].caption,
                                  press(0), press(1));
      } else if (text.buttons.size() == 3) {
        noticeTip_->ShowThreeBtnTip(text.title, text.message, text.buttons[0].caption, text.buttons[1].caption,
                                    text.buttons[2].caption, press(0), press(1), press(2));
      }
      break;
    }
    case PatchScreen::Change::Begun:  // the screen took its values from the controls
    case PatchScreen::Change::Stopped:
      break;
  }
}

nuvo::RoutineOf<bool> Launch::Retry(const Failure& failure) {
  const StartupDialog dialog = DialogFor(failure, phase_);
  const DialogAnswer answer = co_await Ask(dialog, DetailOf(failure));
  if (failure.kind != FailureKind::BuildTooOld) co_return answer == DialogAnswer::Confirm;
  // Nothing else follows in this run: "确定" opens the download page, "取消" quits.
  if (answer == DialogAnswer::Confirm) {
    nuvo::Application::OpenURL(failure.address);
    StopAt(StartupDialog::BuildTooOld, "the build is too old; the download page was opened");
  }
  co_return false;
}

nuvo::RoutineOf<DialogAnswer> Launch::Ask(StartupDialog dialog, std::string detail) {
  DialogText text = TextOf(dialog, detail);
  if (!noticeTip_) {
    // Nobody can answer a dialog the scene cannot show: the start-up stays where it is.
    nuvo::Log::Error("The notice dialog is missing from the scene; cannot show: " + text.message);
    StopAt(dialog, "the notice dialog is missing from the scene");
    co_return DialogAnswer::Quit;
  }
  Delivery<DialogAnswer> pressed;
  std::vector<DialogAnswer> answers;
  for (const DialogButton& button : text.buttons) answers.push_back(button.answer);
  screen_->ShowDialog(dialog, std::move(text),
                      [self = nuvo::Ref<Launch>(this), deliver = pressed.Deliverer(), answers, dialog](std::size_t i) {
                        // Quitting is the button's own action: it takes effect with the press, and the
                        // record of where the start-up stopped is there before the application ends.
                        if (answers[i] == DialogAnswer::Quit && self) {
                          self->StopAt(dialog, "quit at the dialog");
                          self->QuitGame();
                        }
                        deliver(answers[i]);
                      });
  co_await pressed.Wait(*this);
  co_return pressed.Value();
}

void Launch::StopAt(std::optional<StartupDialog> dialog, std::string reason) {
  if (const std::string failure = session_.LastFailure(); !failure.empty()) reason += "; " + failure;
  screen_->SetStop({std::string(ToString(phase_)), dialog, std::move(reason)});
}

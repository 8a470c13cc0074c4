#include "launcher/launch.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/json/json.h"
#include "engine/net/http.h"
#include "engine/net/network.h"
#include "framework/asset_bundle_utility.h"
#include "framework/download_md5_file.h"
#include "framework/download_version_file.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/resource_manager.h"
#include "framework/www_manager.h"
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
using Zel_Framework::ResourceManager;
using Zel_Framework::VersionResType;
using Zel_Framework::WWWManager;

namespace {

constexpr const char* kLoginScene = "LogInScene";
constexpr const char* kEndpointPath = "/service/newGameVersion/getNewVersion";
constexpr const char* kTitle = "提示";
constexpr const char* kCancel = "取消";
constexpr const char* kOk = "确定";

std::string& ServerBase() {
  static std::string base = "http://127.0.0.1:8080";
  return base;
}

// The build code version: GameConfig.GetCsVersion() read as a decimal integer.
int BuildCodeVersion() {
  const std::string text = GameConfig::GetCsVersion();
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string Percent(float value) { return std::to_string(static_cast<int>(value * 100.0f)) + "%"; }

std::string ToLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "{0}/{1}/{2}/{3}" over a CDN base, "AssetBundles", the platform and a file name.
std::string CdnAddress(const std::string& base, const std::string& platform, const std::string& file) {
  return base + "/" + GameConfig::AssetBundlesFolderName + "/" + platform + "/" + file;
}

}  // namespace

Launch::Launch() {
  luaAssetBunleName = AssetBundleUtility::AssetBundlePathToAssetBundleName(
                          AssetBundleUtility::PackagePathToAssetsPath(GameConfig::LuaScriptsFolder))
                          .value_or("");
}

void Launch::SetServerBaseUrl(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  ServerBase() = std::move(url);
}

const std::string& Launch::ServerBaseUrl() { return ServerBase(); }

std::string Launch::GetServerUrl() const { return ServerBase() + kEndpointPath; }

const std::vector<std::string>& Launch::PatchScreenFiles() {
  static const std::vector<std::string> files;
  return files;
}

void Launch::Start() { StartRoutine("StartUp", StartUp()); }

// ---------------------------------------------------------------- P1: preparation

nuvo::Routine Launch::StartUp() {
  // First resume.
  SetLocalVersionExist();
  ResourceManager::Instance()->ClearAllAssetBundle();
  co_await InitPatchScreen();
  // Second resume.
  co_await InitLuaAssetBundle();
  // Third resume.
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
  // Its dialog stays: the update phases would only fail on the missing scripts and put a retry
  // dialog in its place.
  if (!luaBundleLoaded_) co_return;
  if (!platform) {
    // No platform name means no addresses to update from: say so instead of stopping silently.
    const std::string name = nuvo::Application::PlatformName(nuvo::Application::Platform());
    if (noticeTip)
      noticeTip->ShowOneBtnTip(kTitle, "当前平台（" + name + "）不支持资源更新，请使用 Android 或 iOS 版本~", kOk,
                               [this] { QuitGame(); });
    co_return;
  }
  CheckExtractResource();
}

void Launch::SetLocalVersionExist() {
  if (!GameConfig::EnablePatch) return;
  std::string path = AssetBundleUtility::GetPersistentDataPath(GameConfig::VersionName);
  for (char& c : path)
    if (c == '\\') c = '/';
  isExistAssetBundle = std::filesystem::is_regular_file(path);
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
  co_return;
}

nuvo::Routine Launch::InitLuaAssetBundle() {
  if (GameConfig::EnablePatch) {
    nuvo::Log::Info(std::string("Init Lua Assetbundle ") + (isExistAssetBundle ? "True" : "False"));
    if (!isExistAssetBundle) {
      co_await AsyncCopyFile(
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetStreamingAssetsDataPath(),
                                                        luaAssetBunleName),
          GameUtility::CombineToNuvoPath(AssetBundleUtility::GetPersistentDataPath(),
                                                        luaAssetBunleName));
    }
    OnLoadLuaAssetBundle();
  }
  co_await nuvo::NextFrame{};
}

void Launch::OnLoadLuaAssetBundle() {
  const std::string path = AssetBundleUtility::GetPersistentDataPath(luaAssetBunleName);
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(path);
  if (!bundle) {
    // The scripts cannot start without their bundle: tell the player instead of going on blind.
    nuvo::Log::Error("The scripts asset bundle " + luaAssetBunleName + " could not be loaded from " + path);
    if (noticeTip)
      noticeTip->ShowOneBtnTip(kTitle, "游戏脚本资源（" + luaAssetBunleName + "）加载失败，请重新安装游戏~", kOk,
                               [this] { QuitGame(); });
    return;
  }
  luaBundleLoaded_ = true;
  try {
    ResourceManager::Instance()->AddAssetBundle(std::move(bundle));
  } catch (const std::exception& e) {
    nuvo::Log::Error(e.what());
  }
}

// ---------------------------------------------------------------- patch screen

void Launch::SetLoadDesc(const std::string& desc) {
  if (txtLoadDesc) txtLoadDesc->SetText(desc);
  if (txtLoadPercent) txtLoadPercent->SetText("0%");
  if (sliderLoad) sliderLoad->SetValue(0);
}

void Launch::ShowProgress(float value) {
  if (sliderLoad) sliderLoad->SetValue(value);
  if (txtLoadPercent) txtLoadPercent->SetText(Percent(value));
}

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

void Launch::ShowFailure(const std::string& message, std::function<void()> retry) {
  if (!noticeTip) {
    nuvo::Log::Error("The notice dialog is missing from the scene; cannot show: " + message);
    return;
  }
  noticeTip->ShowTwoBtnTip(kTitle, message, kCancel, kOk, [this] { QuitGame(); }, std::move(retry));
}

// ---------------------------------------------------------------- P8: hand-over

void Launch::JumpLoginScene() {
  ResetLumoEnv();
  nuvo::SceneManager::Get().LoadScene(kLoginScene);
}

void Launch::ResetLumoEnv() {
  LumoManager* lumo = LumoManager::Instance();
  lumo->Restart();
  lumo->StartHotfix(false);
  if (appVersion) lumo->SetCurVersion(appVersion->version);
  if (isCloseWeChatPay) lumo->CloseWeChatPay();
  lumo->SetPermissionVersion(permissionVer);
  lumo->SetHotUpdateUrl(GetServerUrl());
}

void Launch::QuitGame() { nuvo::Application::Quit(); }

// ---------------------------------------------------------------- P2: first-run unpacking

void Launch::CheckExtractResource() {
  if (isExistAssetBundle) {
    DownloadVerFile();
  } else {
    StartRoutine("OnExtractResource", OnExtractResource());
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

nuvo::Routine Launch::OnExtractResource() {
  SetLoadDesc("正在初始化场景");
  const std::string persistent = AssetBundleUtility::GetPersistentDataPath();
  const std::string streaming = AssetBundleUtility::GetStreamingAssetsDataPath();

  // A failed copy stops the unpacking before the version record is written, so the installation is
  // never marked complete with files missing; the dialog offers the unpacking again.
  auto fail = [this](const std::string& what) {
    nuvo::Log::Error("Unpacking stopped: " + what);
    ShowFailure("解包资源失败：" + what + "\n请检查存储空间后重试，仍失败请重新安装游戏~",
                [this] { StartRoutine("OnExtractResource", OnExtractResource()); });
  };

  auto copied = std::make_shared<bool>(false);
  const std::string md5Target = GameUtility::CombineToNuvoPath(persistent, GameConfig::MD5FileName);
  co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(streaming, GameConfig::MD5FileName), md5Target, copied);
  if (!*copied) {
    fail(GameConfig::MD5FileName);
    co_return;
  }
  std::optional<std::vector<std::string>> lines = GameUtility::SafeReadAllLines(md5Target);
  if (!lines) {
    fail(GameConfig::MD5FileName);
    co_return;
  }
  // A blank line names no file (every reader of the list skips them); copying it would fail.
  std::erase_if(*lines, [](const std::string& line) { return line.empty(); });
  const int count = static_cast<int>(lines->size());
  int copiedCount = 0;
  for (const std::string& line : *lines) {
    const std::string name = line.substr(0, line.find(GameConfig::CommonMapPattern));
    const std::string source = GameUtility::CombineToNuvoPath(streaming, name);
    const std::string target = GameUtility::CombineToNuvoPath(persistent, name);
    nuvo::Log::Info("正在解包文件" + std::to_string(copiedCount) + ":>" + source);
    GameUtility::CheckFileAndCreateDirWhenNeeded(target);
    co_await AsyncCopyFile(source, target, copied);
    if (!*copied) {
      fail(name);
      co_return;
    }
    ++copiedCount;
    SetExtractProgress(static_cast<float>(copiedCount) / static_cast<float>(count));
  }
  co_await AsyncCopyFile(GameUtility::CombineToNuvoPath(streaming, GameConfig::VersionName),
                         GameUtility::CombineToNuvoPath(persistent, GameConfig::VersionName), copied);
  if (!*copied) {
    fail(GameConfig::VersionName);
    co_return;
  }
  DownloadVerFile();
}

// ---------------------------------------------------------------- P3: version check

void Launch::DownloadVerFile() {
  SetLoadDesc("获取版本文件");
  if (nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable) {
    StartRoutine(AsyncDownloadVersion());
  } else {
    nuvo::Log::Info("网络错误，请检查网络");
    ShowFailure("获取版本文件失败，请检查网络后重试~", [this] { OnDownloadVerFile(); });
  }
}

void Launch::OnDownloadVerFile() { StartRoutine(AsyncDownloadVersion()); }

nuvo::Routine Launch::AsyncDownloadVersion() {
  nuvo::Log::Info("Download Version file");
  downloading = true;
  assetSize = 0;
  Zel_Framework::VersionNameCmdModel command;
  command.args.platform = ToLower(currentPlatform);
  const std::string body = nuvo::Json::Write(command);
  const std::string url = GetServerUrl();
  nuvo::Log::Info(url);
  nuvo::Log::Info(body);
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Post(url, body);
  co_await request;
  if (request->IsNetworkError() || request->StatusCode() != 200) {
    nuvo::Log::Info(request->Error());
    DownloadVersionCompleted(VersionResType::DownloadFail, std::nullopt);
    co_return;
  }
  const std::string& text = request->Text();
  nuvo::Log::Info(text);
  const std::optional<Zel_Framework::VersionNameResultModel> answer =
      nuvo::Json::Read<Zel_Framework::VersionNameResultModel>(text);
  if (!answer) {
    // An answer that is not a record reads like an unreadable version file.
    DownloadVersionCompleted(VersionResType::Unusual, std::nullopt);
    co_return;
  }
  minimumVer = answer->minimumVer;
  permissionVer = answer->permissionsVer;
  CheckiOSAPI(permissionVer);
  nuvo::Log::Info(answer->version);
  const std::string localName = DownloadVersionFile::GetLocalVersionMD5().value_or("") +
                                GameConfig::SeparatorPattern + GameConfig::VersionName;
  nuvo::Log::Info(localName);
  if (localName == answer->version || isCloseWeChatPay) {
    std::optional<AppVersion> local;
    try {
      local = DownloadVersionFile::GetLocalVersionForApp();
    } catch (const std::exception& e) {
      // A local record that does not parse cannot be the version in force.
      nuvo::Log::Error(e.what());
      DownloadVersionCompleted(VersionResType::Unusual, std::nullopt);
      co_return;
    }
    DownloadVersionCompleted(VersionResType::DownloadSuccess, std::move(local));
    co_return;
  }
  const std::string address = CdnAddress(answer->url, currentPlatform, answer->version);
  DownloadVersionFile::Start(address, GameConfig::downloadFailCount,
                             static_cast<float>(GameConfig::downloadFailRetryDelay),
                             [self = nuvo::Ref<Launch>(this)](VersionResType type, std::optional<AppVersion> version) {
                               if (self) self->DownloadVersionCompleted(type, std::move(version));
                             });
}

void Launch::DownloadVersionCompleted(VersionResType type, std::optional<AppVersion> version) {
  downloading = false;
  if (version) {
    appVersion = std::move(version);
    if (CheckBigVersion()) return;
  }
  switch (type) {
    case VersionResType::DownloadFail:
      nuvo::Log::Info("Version 下载失败");
      ShowFailure("获取版本文件失败，请检查网络后重试~", [this] { OnDownloadVerFile(); });
      break;
    case VersionResType::DownloadSuccess:
      StartRoutine(LoadAssetBundle());
      break;
    case VersionResType::Different:
      DownloadMD5File();
      break;
    case VersionResType::Unusual:
      nuvo::Log::Info("Version 解析异常");
      ShowFailure("获取版本文件异常，请检查网络后重试~", [this] { OnDownloadVerFile(); });
      break;
  }
}

bool Launch::CheckBigVersion() {
  if (minimumVer <= 0) return false;
  if (BuildCodeVersion() >= minimumVer) return false;
  ShowFailure("您的游戏版本过低，请点击\"确认\"下载最新版本~", [this] { DownloadApp(); });
  return true;
}

void Launch::CheckiOSAPI(int permissionsVer) {
  if (permissionsVer > 0 && permissionsVer < BuildCodeVersion()) isCloseWeChatPay = true;
}

void Launch::DownloadApp() {
  if (appVersion) nuvo::Application::OpenURL(appVersion->app_url);
}

// ---------------------------------------------------------------- P4–P6: patch

void Launch::DownloadMD5File() {
  SetLoadDesc("获取补丁列表");
  if (nuvo::Network::Reachability() != nuvo::NetworkReachability::NotReachable) {
    OnDownloadMD5File();
  } else {
    nuvo::Log::Info("获取MD5文件,网络错误，请检查网络");
    ShowFailure("获取补丁列表文件失败，请检查网络后重试~", [this] { OnDownloadVerFile(); });
  }
}

void Launch::OnDownloadMD5File() {
  assetSize = 0;
  downloading = true;
  const std::string address = CdnAddress(appVersion->ab_url, currentPlatform, appVersion->md5file);
  DownloadMd5File::Start(address, appVersion->md5file,
                         [self = nuvo::Ref<Launch>(this)](DownloadStatus status, std::optional<std::vector<MD5Data>> list) {
                           if (self) self->DownloadMD5FileCompleted(status, std::move(list));
                         });
}

void Launch::DownloadMD5FileCompleted(DownloadStatus status, std::optional<std::vector<MD5Data>> differentMD5) {
  downloading = false;
  if (status == DownloadStatus::Done) {
    nuvo::Log::Info("MD5 文件下载完成");
    needUpdateResource = differentMD5.value_or(std::vector<MD5Data>{});
    DownloadFileSizeHint();
  } else {
    nuvo::Log::Info("MD5 文件下载失败！");
    ShowFailure("获取补丁列表文件失败，请检查网络后重试~", [this] { OnDownloadVerFile(); });
  }
}

void Launch::DownloadFileSizeHint() {
  downloading = true;
  SetLoadDesc("更新资源文件");
  for (const MD5Data& entry : needUpdateResource) assetSize += entry.size;
  const nuvo::NetworkReachability reach = nuvo::Network::Reachability();
  if (reach == nuvo::NetworkReachability::NotReachable) {
    nuvo::Log::Info("下载补丁,网络错误，请检查网络");
    ShowFailure("获取补丁文件失败，请检查网络后重试~", [this] { UpdateResource(); });
  } else if (reach == nuvo::NetworkReachability::ReachableViaLocalAreaNetwork) {
    UpdateResource();
  } else {
    nuvo::Log::Info("不是wifi,提示下载大小");
    ShowFailure("本次更新文件约为" + FileSizeFormat(assetSize) +
                    ",点击确定即可进行下载更新，点击取消退出游戏。\n当前为非Wifi网络环境，建议使用Wifi下载。",
                [this] { UpdateResource(); });
  }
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

std::string Launch::RemoteFileName(const MD5Data& entry) {
  const auto slash = entry.name.rfind('/');
  if (slash == std::string::npos) return entry.md5 + GameConfig::SeparatorPattern + entry.name;
  return entry.name.substr(0, slash) + "/" + entry.md5 + GameConfig::SeparatorPattern + entry.name.substr(slash + 1);
}

void Launch::UpdateResource() {
  nuvo::Log::Info("Update resource count = " + std::to_string(needUpdateResource.size()));
  if (needUpdateResource.empty()) {
    UpdateFinish();
    return;
  }
  const MD5Data& entry = needUpdateResource.front();
  currentAssetSize = entry.size;
  const std::string address = CdnAddress(appVersion->ab_url, currentPlatform, RemoteFileName(entry));
  const std::string target = GameConfig::AssetBundlesFolderName + "/" + entry.name;
  WWWManager::Instance()->BackgroupDownload(
      address, target,
      [self = nuvo::Ref<Launch>(this)](DownloadStatus status) {
        if (self) self->DoneUpdateResource(status);
      },
      0);
}

void Launch::DoneUpdateResource(DownloadStatus status) {
  if (status == DownloadStatus::Done && !needUpdateResource.empty()) {
    const MD5Data& entry = needUpdateResource.front();
    const std::string written = GameUtility::CombineToNuvoPath(
        nuvo::Application::WritableDataPath(), GameConfig::AssetBundlesFolderName + "/" + entry.name);
    if (GameUtility::MD5FileByPath(written) == entry.md5) {
      CheckAllUpdateDone();
      return;
    }
    nuvo::Log::Warning("Downloaded file does not match its digest: " + entry.name);
  }
  ++failCount;
  if (failCount < GameConfig::downloadFailCount) {
    UpdateResource();
  } else {
    ShowFailure("获取补丁文件失败，请检查网络后重试~", [this] { UpdateResource(); });
  }
}

void Launch::CheckAllUpdateDone() {
  loadAssetSize += currentAssetSize;
  currentAssetSize = 0;
  failCount = 0;
  needUpdateResource.erase(needUpdateResource.begin());
  if (!needUpdateResource.empty()) {
    UpdateResource();
  } else {
    UpdateFinish();
  }
}

void Launch::UpdateFinish() {
  downloading = false;
  DownloadVersionFile::WriteLocalVersionFile(*appVersion);
  DownloadMd5File::WriteLocalMD5File();
  StartRoutine(LoadAssetBundle());
}

// ---------------------------------------------------------------- P7: preload

nuvo::Routine Launch::LoadAssetBundle() {
  co_await nuvo::NextFrame{};
  SetLoadDesc("加载资源文件");
  const std::string listPath = GameUtility::CombineToNuvoPath(AssetBundleUtility::GetPersistentDataPath(),
                                                                             GameConfig::MD5FileName);
  const std::optional<std::vector<std::string>> lines = GameUtility::SafeReadAllLines(listPath);
  if (!lines) nuvo::Log::Error("The local MD5 list could not be read: " + listPath);
  for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const auto bar = line.find(GameConfig::CommonMapPattern, start);
      fields.push_back(line.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    if (std::filesystem::path(fields[0]).extension() != GameConfig::AssetBundleSuffix) continue;
    MD5Data entry;
    entry.name = fields[0];
    if (fields.size() > 1) entry.md5 = fields[1];
    if (fields.size() > 2) {
      // A size that is not a number counts as 0: the preload only needs the name.
      const std::string& s = fields[2];
      std::from_chars(s.data(), s.data() + s.size(), entry.size);
    }
    needLoadAssetbundle.push_back(std::move(entry));
  }
  StartRoutine(OnLoadAseetBundle());
}

nuvo::Routine Launch::OnLoadAseetBundle() {
  const int count = static_cast<int>(needLoadAssetbundle.size());
  int loaded = 0;
  ResourceManager* resources = ResourceManager::Instance();
  for (const MD5Data& entry : needLoadAssetbundle) {
    resources->DeleteAssetBundle(entry.name);
    const std::string path = AssetBundleUtility::GetPersistentDataPath(entry.name);
    std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(path);
    if (!bundle) {
      nuvo::Log::Error("load assetbundle error!");
      nuvo::Log::Error("The asset bundle " + entry.name + " could not be loaded from " + path);
      co_return;
    }
    try {
      resources->AddAssetBundle(std::move(bundle));
    } catch (const std::exception& e) {
      nuvo::Log::Error("load assetbundle error!");
      nuvo::Log::Error(std::string("The asset bundle ") + entry.name + " was refused: " + e.what());
      co_return;
    }
    if (loaded % 100 == 0) co_await nuvo::NextFrame{};
    ++loaded;
    SetLoadAssetBundleProgress(static_cast<float>(loaded) / static_cast<float>(count));
  }
  resources->InitAssetsMap();
  JumpLoginScene();
}

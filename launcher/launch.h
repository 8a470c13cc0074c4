#pragma once
// The launcher: takes the application from the scene "Launch" to "LogInScene", bringing the asset
// bundles up to date on the way (unpacking, version check, patch download, preload, hand-over).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/app_version.h"
#include "framework/download_status.h"
#include "framework/md5_data.h"
#include "framework/version_res_type.h"
#include "launcher/ui_notice_tip.h"

class Launch : public nuvo::Behaviour {
 public:
  Launch();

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
  std::vector<Zel_Framework::MD5Data> needUpdateResource;
  std::vector<Zel_Framework::MD5Data> needLoadAssetbundle;
  std::optional<Zel_Framework::AppVersion> appVersion;
  bool isExistAssetBundle = false;
  int minimumVer = 0;
  int permissionVer = 0;
  bool isCloseWeChatPay = false;

  // The update server's base address (a setting); the endpoint path is appended by GetServerUrl.
  static void SetServerBaseUrl(std::string url);
  static const std::string& ServerBaseUrl();

  // Public members, reachable from scripts too.
  std::string GetServerUrl() const;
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
  // The CDN name of a listed file: the digest, "!" and the file name, after the file's folders.
  static std::string RemoteFileName(const Zel_Framework::MD5Data& entry);

 private:
  // P1: preparation.
  nuvo::Routine StartUp();
  void SetLocalVersionExist();
  nuvo::Routine InitPatchScreen();
  nuvo::Routine CopyPatchAssetBundle();
  nuvo::Routine OnLoadPatchScreen();
  nuvo::Routine InitLuaAssetBundle();
  void OnLoadLuaAssetBundle();

  // Patch screen.
  void SetLoadDesc(const std::string& desc);
  void SetExtractProgress(float value);
  void SetLoadAssetBundleProgress(float value);
  void ShowProgress(float value);

  // P8: hand-over.
  void JumpLoginScene();
  void ResetLumoEnv();
  void QuitGame();

  // P2: first-run unpacking.
  void CheckExtractResource();
  nuvo::Routine OnExtractResource();

  // P3: version check.
  void DownloadVerFile();
  nuvo::Routine AsyncDownloadVersion();
  void DownloadVersionCompleted(Zel_Framework::VersionResType type, std::optional<Zel_Framework::AppVersion> version);
  bool CheckBigVersion();
  void CheckiOSAPI(int permissionsVer);
  void DownloadApp();

  // P4–P6: patch list, size hint, patch download.
  void DownloadMD5File();
  void OnDownloadMD5File();
  void DownloadMD5FileCompleted(Zel_Framework::DownloadStatus status,
                                std::optional<std::vector<Zel_Framework::MD5Data>> differentMD5);
  void DownloadFileSizeHint();
  void UpdateResource();
  void DoneUpdateResource(Zel_Framework::DownloadStatus status);
  void CheckAllUpdateDone();
  void UpdateFinish();

  // P7: bundle preload.
  nuvo::Routine LoadAssetBundle();
  nuvo::Routine OnLoadAseetBundle();

  // Failure dialogs: title "提示", "取消" quits, "确定" runs `retry`.
  void ShowFailure(const std::string& message, std::function<void()> retry);

  // Whether the start routine loaded the scripts asset bundle from its file.
  bool luaBundleLoaded_ = false;
};

#pragma once
// The download manager: every HTTP fetch of the host and the scripts runs here, as a step routine on
// the manager's scene object "_WWWManager", and reports once through its callback from the frame loop.

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/net/http_request.h"
#include "framework/download_status.h"

namespace Zel_Framework {

class WWWManager : public nuvo::Behaviour {
 public:
  using DownloadCallback = std::function<void(nuvo::HttpRequest*)>;
  using StatusCallback = std::function<void(DownloadStatus)>;
  using AssetBundleCallback = std::function<void(std::unique_ptr<nuvo::AssetBundle>)>;

  // The one manager; the first use creates the scene object "_WWWManager", kept across scene loads.
  static WWWManager* Instance();

  // GET of `url` after `delay` seconds (always on a later frame than the call, also for 0).
  // `done` receives the finished request, valid only during the call, or nullptr when the request
  // reported an error (logged as "<url>：<error>"). A missing `done` is allowed.
  void Download(const std::string& url, DownloadCallback done, float delay = 0);

  // GET of `url` stored at CombineToNuvoPath(writable data folder, path). The body streams into a
  // temporary file beside the target, which takes the target's name only after a complete answer
  // with status 200; anything else leaves an earlier file of that name untouched. `done` receives
  // Done once the file is in place, otherwise Failed (a failed write included). A `delay` above 0
  // postpones the start by that many seconds; with 0 the request starts at once.
  void BackgroupDownload(const std::string& url, const std::string& path, StatusCallback done, float delay = 0);

  // GET of an asset bundle; `done` receives the bundle (the caller owns it; it is not entered into
  // the resource manager) or nullptr after a failed transfer, a status other than 200 or bytes that
  // are no bundle. `done` must be given (std::invalid_argument otherwise).
  void GetAssetBundle(const std::string& url, AssetBundleCallback done);

  // Progress 0..1 of the foreground request started last while it runs, else of the background or
  // bundle request started last while it runs, else 0.
  float GetProcess();

  // Runs `action` from the frame loop on the next frame (for reporting a failure found before any
  // request was made, without calling back inside the caller's own call).
  void CallNextFrame(std::function<void()> action);

 private:
  nuvo::Routine DownloadRoutine(std::string url, DownloadCallback done, float delay);
  nuvo::Routine BackgroupDownloadRoutine(std::string url, std::string path, StatusCallback done, float delay);
  nuvo::Routine AssetBundleRoutine(std::string url, AssetBundleCallback done);
  nuvo::Routine CallNextFrameRoutine(std::function<void()> action);

  static inline nuvo::Ref<WWWManager> _instance;

  // The foreground request started last, while it runs.
  std::shared_ptr<nuvo::HttpRequest> wwwDownload;
  // The background or bundle request started last, while it runs.
  std::shared_ptr<nuvo::HttpRequest> webRequest;
};

}  // namespace Zel_Framework

#pragma once
// The download manager: every HTTP fetch of the host and the scripts runs here, as a step routine on
// the manager's scene object "_WWWManager", and reports once through its callback from the frame loop.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/net/http_request.h"
#include "framework/download_status.h"
#include "framework/staged_download.h"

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
  // reported an error (logged as "<url>：<error>"). A missing `done` is allowed. With `maxBodyBytes`
  // above 0, a longer answer is such an error (nuvo::HttpOptions::maxBodyBytes). `networkOnly` marks
  // a script's transfer: http and https only, other schemes fail (nuvo::HttpOptions::networkOnly).
  void Download(const std::string& url, DownloadCallback done, float delay = 0, std::uint64_t maxBodyBytes = 0,
                bool networkOnly = false);

  // GET of `url` stored at CombineToNuvoPath(writable data folder, path). The body streams into a
  // temporary file beside the target, which takes the target's name only after a complete answer
  // with status 200; anything else leaves an earlier file of that name untouched. `done` receives
  // Done once the file is in place, otherwise Failed (a failed write included). A `delay` above 0
  // postpones the start by that many seconds; with 0 the request starts at once. With `maxBodyBytes`
  // above 0, a longer answer fails. `networkOnly` as for Download.
  void BackgroupDownload(const std::string& url, const std::string& path, StatusCallback done, float delay = 0,
                         std::uint64_t maxBodyBytes = 0, bool networkOnly = false);

  // GET of an asset bundle; `done` receives the bundle (the caller owns it; it is not entered into
  // the resource manager) or nullptr after a failed transfer, a status other than 200 or bytes that
  // are no bundle. `done` must be given (std::invalid_argument otherwise). `networkOnly` as for Download.
  void GetAssetBundle(const std::string& url, AssetBundleCallback done, bool networkOnly = false);

  // Why the disk refused the body of the background download that ended last (None when it did not):
  // a caller told only Failed can tell a full or unwritable disk from the network.
  nuvo::StorageFault LastWriteFault() const { return lastWriteFault_; }

  // Progress 0..1 of the foreground request started last while it runs, else of the background or
  // bundle request started last while it runs, else of the staged download asked for last while it
  // runs, else 0.
  float GetProcess();

  // The staged download of `file` (see StagedDownload): the one a prefetch already made or is
  // making for the same staged path (done, running or failed: it was the file's attempt), taken over
  // from the prefetch, or a new one. Nothing is logged.
  std::shared_ptr<StagedDownload> StageDownload(const StagedFile& file);
  // Downloads the files of `files` ahead into their staged paths, in order, with at most
  // `concurrency` staged downloads running at once (those taken by StageDownload included), over the
  // same connection pool; a later StageDownload of one of them finds it done or joins it. Replaces
  // the files of an earlier prefetch that have not started; a running one goes on.
  void Prefetch(std::vector<StagedFile> files, int concurrency = kDefaultPrefetch);
  // Forgets the files not yet started and drops the prefetched downloads nobody took (a running one
  // is aborted, its bytes stay staged for a later range request).
  void CancelPrefetch();
  static constexpr int kDefaultPrefetch = 4;

  // Runs `action` from the frame loop on the next frame (for reporting a failure found before any
  // request was made, without calling back inside the caller's own call).
  void CallNextFrame(std::function<void()> action);

 private:
  nuvo::Routine DownloadRoutine(std::string url, DownloadCallback done, float delay, nuvo::HttpOptions options);
  nuvo::Routine BackgroupDownloadRoutine(std::string url, std::string path, StatusCallback done, float delay,
                                         nuvo::HttpOptions options);
  nuvo::Routine AssetBundleRoutine(std::string url, AssetBundleCallback done, nuvo::HttpOptions options);
  nuvo::Routine CallNextFrameRoutine(std::function<void()> action);
  // Starts prefetched downloads while fewer than the concurrency run.
  void TopUpPrefetch();
  std::size_t RunningStaged() const;

  static inline nuvo::Ref<WWWManager> _instance;

  // The foreground request started last, while it runs.
  std::shared_ptr<nuvo::HttpRequest> wwwDownload;
  // The background or bundle request started last, while it runs.
  std::shared_ptr<nuvo::HttpRequest> webRequest;

  nuvo::StorageFault lastWriteFault_ = nuvo::StorageFault::None;
  // The staged download handed out last, while it runs.
  std::weak_ptr<StagedDownload> stagedInFront_;
  // Prefetch: files waiting to start (and how often each staged path waits, so that taking a file
  // over costs no walk through thousands), the downloads started ahead (by staged path), the ones
  // handed out that still run, and the concurrency.
  std::deque<StagedFile> prefetchQueue_;
  std::unordered_map<std::string, int> queued_;
  std::map<std::filesystem::path, std::shared_ptr<StagedDownload>> prefetched_;
  std::vector<std::weak_ptr<StagedDownload>> handedOut_;
  int prefetchConcurrency_ = kDefaultPrefetch;
};

}  // namespace Zel_Framework

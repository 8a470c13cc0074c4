#include "framework/www_manager.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/bytes.h"
#include "engine/net/http.h"
#include "framework/game_utility.h"

namespace Zel_Framework {
namespace {

// Stand in for a missing callback, so that every path can call back unconditionally.
const WWWManager::DownloadCallback& NoDownloadCallback() {
  static const WWWManager::DownloadCallback callback = [](nuvo::HttpRequest*) {};
  return callback;
}

const WWWManager::StatusCallback& NoStatusCallback() {
  static const WWWManager::StatusCallback callback = [](DownloadStatus) {};
  return callback;
}

}  // namespace

WWWManager* WWWManager::Instance() { return GameUtility::GetInstance(_instance, "_WWWManager", true); }

void WWWManager::Download(const std::string& url, DownloadCallback done, float delay, std::uint64_t maxBodyBytes,
                          bool networkOnly) {
  StartRoutine(DownloadRoutine(url, done ? std::move(done) : NoDownloadCallback(), delay,
                               {.maxBodyBytes = maxBodyBytes, .networkOnly = networkOnly}));
}

void WWWManager::BackgroupDownload(const std::string& url, const std::string& path, StatusCallback done,
                                   float delay, std::uint64_t maxBodyBytes, bool networkOnly) {
  // The body streams into a temporary file beside the target, which takes its place only on a
  // complete answer with exactly status 200.
  StartRoutine(BackgroupDownloadRoutine(
      url, path, done ? std::move(done) : NoStatusCallback(), delay,
      {.maxBodyBytes = maxBodyBytes, .commitStatuses = {200}, .networkOnly = networkOnly}));
}

void WWWManager::GetAssetBundle(const std::string& url, AssetBundleCallback done, bool networkOnly) {
  if (!done) throw std::invalid_argument("GetAssetBundle needs a callback to receive the asset bundle of " + url);
  StartRoutine(AssetBundleRoutine(url, std::move(done), {.networkOnly = networkOnly}));
}

float WWWManager::GetProcess() {
  if (wwwDownload) return wwwDownload->DownloadProgress();
  if (webRequest) return webRequest->DownloadProgress();
  if (auto staged = stagedInFront_.lock(); staged && !staged->IsDone()) return staged->Progress();
  return 0.0f;
}

std::shared_ptr<StagedDownload> WWWManager::StageDownload(const StagedFile& file) {
  std::shared_ptr<StagedDownload> download;
  if (auto it = prefetched_.find(file.staged); it != prefetched_.end()) {
    download = std::move(it->second);
    // A prefetch that failed is handed out too: it was this file's attempt, and the caller counts it
    // (so a failing file is asked for exactly as often as the caller's attempts).
    prefetched_.erase(it);
  }
  if (auto it = queued_.find(file.staged.native()); it != queued_.end()) {
    // Not started yet: normally the first waiting file, as the loop takes the files in the queue's order.
    if (it->second == 1 && prefetchQueue_.front().staged == file.staged)
      prefetchQueue_.pop_front();
    else
      std::erase_if(prefetchQueue_, [&](const StagedFile& queued) { return queued.staged == file.staged; });
    queued_.erase(it);
  }
  if (!download) download = StagedDownload::Start(file);
  stagedInFront_ = download;
  std::erase_if(handedOut_, [](const std::weak_ptr<StagedDownload>& d) {
    auto locked = d.lock();
    return !locked || locked->IsDone();
  });
  if (!download->IsDone()) handedOut_.push_back(download);
  TopUpPrefetch();
  return download;
}

void WWWManager::Prefetch(std::vector<StagedFile> files, int concurrency) {
  prefetchConcurrency_ = std::max(concurrency, 1);
  prefetchQueue_.assign(std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  std::erase_if(prefetchQueue_, [this](const StagedFile& f) { return prefetched_.contains(f.staged); });
  queued_.clear();
  for (const StagedFile& f : prefetchQueue_) ++queued_[f.staged.native()];
  TopUpPrefetch();
}

void WWWManager::CancelPrefetch() {
  prefetchQueue_.clear();
  queued_.clear();
  prefetched_.clear();
}

std::size_t WWWManager::RunningStaged() const {
  std::size_t running = 0;
  for (const auto& [path, download] : prefetched_) running += download->IsDone() ? 0 : 1;
  for (const auto& weak : handedOut_)
    if (auto d = weak.lock(); d && !d->IsDone()) ++running;
  return running;
}

void WWWManager::TopUpPrefetch() {
  while (!prefetchQueue_.empty() && RunningStaged() < static_cast<std::size_t>(prefetchConcurrency_)) {
    StagedFile file = std::move(prefetchQueue_.front());
    prefetchQueue_.pop_front();
    if (auto it = queued_.find(file.staged.native()); it != queued_.end() && --it->second == 0) queued_.erase(it);
    // A staged path listed twice (one content under two names) is fetched ahead once.
    if (prefetched_.contains(file.staged)) continue;
    std::shared_ptr<StagedDownload> download = StagedDownload::Start(file);
    // Each one that ends makes room for the next.
    download->OnCompleted([self = nuvo::Ref<WWWManager>(this)](StagedDownload&) {
      if (WWWManager* manager = self.Get()) manager->TopUpPrefetch();
    });
    prefetched_[file.staged] = std::move(download);
  }
}

void WWWManager::CallNextFrame(std::function<void()> action) { StartRoutine(CallNextFrameRoutine(std::move(action))); }

nuvo::Routine WWWManager::DownloadRoutine(std::string url, DownloadCallback done, float delay,
                                          nuvo::HttpOptions options) {
  // Waits also for 0: the request, and so the callback, always come on a later frame than the call.
  co_await nuvo::Seconds{delay};
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Get(url, std::move(options));
  wwwDownload = request;
  co_await *request;
  wwwDownload.reset();
  if (request->Error().empty()) {
    done(request.get());
  } else {
    nuvo::Log::Info(url + "\xEF\xBC\x9A" + request->Error());  // full-width colon
    done(nullptr);
  }
}

nuvo::Routine WWWManager::BackgroupDownloadRoutine(std::string url, std::string path, StatusCallback done,
                                                   float delay, nuvo::HttpOptions options) {
  if (delay > 0) co_await nuvo::Seconds{delay};
  const std::filesystem::path target =
      GameUtility::CombineToNuvoPath(nuvo::Application::WritableDataPath(), path);
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::GetFile(url, target, std::move(options));
  webRequest = request;
  co_await *request;
  webRequest.reset();

  lastWriteFault_ = request->WriteFault();
  if (request->WriteFault() != nuvo::StorageFault::None) {
    // The transfer came, the disk refused it: a storage failure, not the network's.
    nuvo::Log::Error("SafeWriteAllBytes failed! path = " + target.string() + " with err = " + request->Error());
    done(DownloadStatus::Failed);
    co_return;
  }
  if (request->IsNetworkError() || request->StatusCode() != 200) {
    nuvo::Log::Info(request->Error());
    nuvo::Log::Info("download url = " + url);
    nuvo::Log::Info("response code : " + std::to_string(request->StatusCode()));
    done(DownloadStatus::Failed);
    co_return;
  }
  done(DownloadStatus::Done);
}

nuvo::Routine WWWManager::AssetBundleRoutine(std::string url, AssetBundleCallback done, nuvo::HttpOptions options) {
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::GetBundle(url, std::move(options));
  webRequest = request;
  co_await *request;
  webRequest.reset();
  if (request->IsNetworkError() || request->StatusCode() != 200) {
    // A transfer that never started says why (a script's location of another scheme, say); other
    // failures of a bundle request are the caller's to report.
    if (request->IsRefused()) nuvo::Log::Info(url + "\xEF\xBC\x9A" + request->Error());
    done(nullptr);
    co_return;
  }
  const std::string body = request->TakeBody();
  request.reset();
  std::string error;
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromMemory(nuvo::Bytes(body.begin(), body.end()), url, &error);
  if (!bundle) nuvo::Log::Error(nuvo::AssetBundle::LoadFailedLine(url, error));
  done(std::move(bundle));
}

nuvo::Routine WWWManager::CallNextFrameRoutine(std::function<void()> action) {
  co_await nuvo::NextFrame{};
  if (action) action();
}

}  // namespace Zel_Framework

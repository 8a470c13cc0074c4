#include "framework/staged_download.h"

#include <system_error>
#include <utility>

#include "engine/net/http.h"

namespace Zel_Framework {

std::shared_ptr<StagedDownload> StagedDownload::Start(StagedFile file) {
  std::shared_ptr<StagedDownload> download(new StagedDownload(std::move(file)));
  nuvo::HttpOptions options;
  options.maxBodyBytes = download->file_.maxBytes;
  download->request_ = nuvo::Http::ResumeFile(download->file_.url, download->file_.staged, std::move(options));
  // The request lives in the download, the download in whoever waits for it: a weak link back.
  std::weak_ptr<StagedDownload> weak = download;
  download->request_->OnCompleted([weak](nuvo::HttpRequest& request) {
    if (auto self = weak.lock()) self->Finish(request);
  });
  return download;
}

float StagedDownload::Progress() const {
  if (done_) return 1.0f;
  return request_ ? request_->DownloadProgress() : 0.0f;
}

void StagedDownload::OnCompleted(Callback callback) {
  if (done_) {
    if (callback) callback(*this);
    return;
  }
  if (callback) onCompleted_.push_back(std::move(callback));
}

void StagedDownload::Finish(nuvo::HttpRequest& request) {
  status_ = request.StatusCode();
  fault_ = request.WriteFault();
  const bool whole = request.Succeeded() || status_ == 416;  // 416: nothing after the bytes held
  std::error_code ignored;
  if (whole && !request.IsNetworkError()) {
    const std::string md5 = request.BodyMd5();
    if (md5 == file_.md5) {
      verified_ = true;
    } else {
      // The right length and the wrong bytes (or a stale staged file): never let them be continued.
      std::filesystem::remove(file_.staged, ignored);
      error_ = "digest " + md5 + " of " + file_.url + " differs from the listed " + file_.md5;
    }
  } else {
    // Bytes over the cap cannot belong to the file; a cut transfer keeps its bytes for a range.
    if (request.IsTooLarge()) std::filesystem::remove(file_.staged, ignored);
    error_ = request.Error();
  }
  done_ = true;
  request_.reset();
  for (Callback& callback : std::exchange(onCompleted_, {})) callback(*this);
}

}  // namespace Zel_Framework

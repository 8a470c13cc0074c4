#include "framework/staged_download.h"

#include <map>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/md5_stream.h"
#include "engine/net/http.h"
#include "framework/staged_write_back.h"
#include "framework/zstd_file_decoder.h"

namespace Zel_Framework {

namespace {

// Whether `staged` was in its folder when this process first looked there: only a file staged by an
// earlier run can be found whole before its download (one this process staged was either verified
// and taken, or removed as wrong). One listing of the folder instead of a look-up for every file.
bool StagedBeforeThisRun(const std::filesystem::path& staged) {
  static std::map<std::filesystem::path, std::unordered_set<std::string>> listings;
  auto [it, fresh] = listings.try_emplace(staged.parent_path());
  if (fresh) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(it->first, ec))
      it->second.insert(entry.path().filename().string());
  }
  return it->second.contains(staged.filename().string());
}

}  // namespace

std::shared_ptr<StagedDownload> StagedDownload::Start(StagedFile file) {
  std::shared_ptr<StagedDownload> download(new StagedDownload(std::move(file)));
  const StagedFile& f = download->file_;
  const bool encoded = !f.deltaUrl.empty() || !f.compressedUrl.empty();
  // A file staged whole by an earlier run: a compressed or delta source would fetch it all again.
  std::error_code ec;
  if (encoded && StagedBeforeThisRun(f.staged) && std::filesystem::is_regular_file(f.staged, ec) &&
      nuvo::Md5Stream::OfFile(f.staged.string()) == f.md5) {
    download->sourceUrl_ = f.url;
    download->verified_ = true;
    download->done_ = true;
    return download;
  }
  download->Begin(Source::Delta);
  return download;
}

std::filesystem::path StagedDownload::EncodedPath() const {
  std::filesystem::path path = file_.staged;
  path += source_ == Source::Delta ? ".zpatch" : ".zst";
  return path;
}

void StagedDownload::Begin(Source source) {
  if (source == Source::Delta && file_.deltaUrl.empty()) source = Source::Compressed;
  if (source == Source::Compressed && file_.compressedUrl.empty()) source = Source::Plain;
  source_ = source;
  nuvo::HttpOptions options;
  options.maxBodyBytes = source == Source::Delta ? file_.deltaBytes + 4096 : file_.maxBytes;
  sourceUrl_ = source == Source::Delta ? file_.deltaUrl : source == Source::Compressed ? file_.compressedUrl : file_.url;
  // A small compressed file or delta comes into memory and is decoded from there: one file written per
  // download, as for a plain one (a file made and removed for each of a thousand small downloads costs
  // the file system more than the transfer). A large one is staged beside the file, so a cut transfer
  // continues by range.
  encodedInMemory_ = source != Source::Plain && options.maxBodyBytes != 0 && options.maxBodyBytes <= kEncodedInMemory;
  if (encodedInMemory_) {
    request_ = nuvo::Http::Get(sourceUrl_, std::move(options));
  } else {
    const std::filesystem::path target = source == Source::Plain ? file_.staged : EncodedPath();
    request_ = nuvo::Http::ResumeFile(sourceUrl_, target, std::move(options));
  }
  // The request lives in the download, the download in whoever waits for it: a weak link back.
  std::weak_ptr<StagedDownload> weak = weak_from_this();
  request_->OnCompleted([weak](nuvo::HttpRequest& request) {
    if (auto self = weak.lock()) self->Finish(request);
  });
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
  error_.clear();
  if (source_ == Source::Plain) {
    FinishPlain(request);
  } else if (!FinishEncoded(request)) {
    return;  // a fallback is under way
  }
  Complete();
}

void StagedDownload::FinishPlain(nuvo::HttpRequest& request) {
  const bool whole = request.Succeeded() || status_ == 416;  // 416: nothing after the bytes held
  std::error_code ignored;
  if (whole && !request.IsNetworkError()) {
    const std::string md5 = request.BodyMd5();
    if (md5 == file_.md5) {
      verified_ = true;
      StagedWriteBack::Begin(file_.staged);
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
}

bool StagedDownload::FinishEncoded(nuvo::HttpRequest& request) {
  const std::filesystem::path encoded = EncodedPath();
  std::error_code ignored;
  const bool whole = (request.Succeeded() || status_ == 416) && !request.IsNetworkError();
  if (!whole) {
    if (request.IsTooLarge() && !encodedInMemory_) std::filesystem::remove(encoded, ignored);
    // A cut transfer keeps its bytes for a range on the next attempt; the network is what failed, so
    // another source would fail the same way.
    if (request.IsNetworkError() && !request.IsTooLarge()) {
      error_ = request.Error();
      return true;
    }
    if (!encodedInMemory_) std::filesystem::remove(encoded, ignored);
    FallBack(request.Error());
    return false;
  }
  const ZstdFileDecoder::Frame frame = encodedInMemory_ ? ZstdFileDecoder::Frame::InMemory(request.Text(), sourceUrl_)
                                                        : ZstdFileDecoder::Frame::InFile(encoded);
  const ZstdFileDecoder::Result decoded =
      source_ == Source::Delta ? ZstdFileDecoder::ApplyDelta(file_.deltaReference, frame, file_.staged, file_.maxBytes)
                               : ZstdFileDecoder::Decompress(frame, file_.staged, file_.maxBytes);
  if (!encodedInMemory_) std::filesystem::remove(encoded, ignored);
  if (decoded.fault != nuvo::StorageFault::None) {
    // The disk, not the file: the same would happen with any source.
    std::filesystem::remove(file_.staged, ignored);
    fault_ = decoded.fault;
    error_ = decoded.error;
    return true;
  }
  if (decoded.ok && decoded.md5 == file_.md5) {
    verified_ = true;
    StagedWriteBack::Begin(file_.staged);
    return true;
  }
  std::filesystem::remove(file_.staged, ignored);
  FallBack(decoded.ok ? "it decodes to digest " + decoded.md5 + ", not the listed " + file_.md5 : decoded.error);
  return false;
}

void StagedDownload::FallBack(const std::string& why) {
  const bool fromDelta = source_ == Source::Delta;
  const Source next = fromDelta && !file_.compressedUrl.empty() ? Source::Compressed : Source::Plain;
  nuvo::Log::Info(std::string(fromDelta ? "The delta " : "The compressed file ") + sourceUrl_ + " cannot be used (" + why +
                  "); fetching the " + (next == Source::Compressed ? "compressed" : "plain") + " file instead");
  status_ = 0;
  fault_ = nuvo::StorageFault::None;
  Begin(next);
}

void StagedDownload::Complete() {
  done_ = true;
  request_.reset();
  for (Callback& callback : std::exchange(onCompleted_, {})) callback(*this);
}

}  // namespace Zel_Framework

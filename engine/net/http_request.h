#pragma once
// One HTTP request (or file-location read) of the facility: an async operation a step routine can wait
// on, with status, network-error flag, error text, progress and the received body.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/io/atomic_file.h"
#include "engine/io/md5_stream.h"
#include "engine/io/storage.h"
#include "engine/net/http_options.h"

namespace nuvo {

enum class HttpRequestKind {
  Get,     // body kept in memory, read as text or bytes
  Post,    // raw body sent, answer kept in memory
  File,    // body streamed to a temporary file, put in place over the target only on success
  Resume,  // body appended to the bytes already in the target file (a range request), in place
  Bundle,  // bytes for an asset bundle (a GET kept in memory)
};

// Made by Http::Get / GetFile / ResumeFile / GetBundle / Post. Dropping the last reference aborts a running transfer
// (and removes its partial file); the completion callback then never runs.
class PlainHttpTransfer;

class HttpRequest final : public AsyncOperation, public std::enable_shared_from_this<HttpRequest> {
 public:
  using Callback = std::function<void(HttpRequest&)>;

  ~HttpRequest() override;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // AsyncOperation: done once finished, successfully or not; Progress() is DownloadProgress().
  bool IsDone() const override { return done_; }
  float Progress() const override { return DownloadProgress(); }

  // Runs once from Http::Pump when the request finishes (or at once when it already has).
  void OnCompleted(Callback callback);
  // Stops the transfer now: the request is done, a network error with the text "Request aborted";
  // the completion callback does not run.
  void Abort();

  HttpRequestKind Kind() const { return kind_; }
  const std::string& Url() const { return url_; }
  // The file a File or Resume request writes (empty for the other kinds).
  const std::filesystem::path& TargetPath() const { return target_; }

  // The HTTP status of the final answer; 200 for a file location that was read; 0 when nothing came.
  long StatusCode() const { return status_; }
  // True when the transfer itself failed: no connection, unresolved name, time-out, TLS refusal, a
  // broken transfer, an answer over the body cap, an unreadable file location, a file that could not
  // be written, an abort.
  bool IsNetworkError() const { return networkError_; }
  // Why the file could not be written when that was the failure (a full disk, a folder that may not
  // be written); None otherwise. Such a failure is also a network error, for callers that only ask that.
  StorageFault WriteFault() const { return writeFault_; }
  // The body passed HttpOptions::maxBodyBytes.
  bool IsTooLarge() const { return tooLarge_; }
  // Refused before any transfer or read: a scheme the request may not fetch, no network, an empty
  // location. Such a request is also a network error.
  bool IsRefused() const { return route_ == Route::Refused; }
  // Empty on success; says what failed otherwise, including HTTP statuses of 400 and up
  // ("HTTP 404 Not Found").
  const std::string& Error() const { return error_; }
  // Done, no network error, and a 2xx status.
  bool Succeeded() const { return done_ && !networkError_ && status_ >= 200 && status_ < 300; }

  // 0..1: bytes received over the announced length; 0 while the length is unknown; 1 once done.
  float DownloadProgress() const;
  // Body bytes received so far (for File requests: written to the file).
  std::uint64_t BytesReceived() const { return received_; }
  // File and Resume requests: the MD5 of the file's whole content as written, computed while the body
  // streamed (for a resumed file the kept bytes are included), so the file need not be read again.
  std::string BodyMd5() const { return md5_.HexDigest(); }
  // Resume requests: the bytes of the target that were kept (0 when the file started over).
  std::uint64_t ResumedFrom() const { return resumeFrom_; }

  // The body of Get / Post / Bundle requests (and of a File request's error answer).
  const std::string& Text() const { return body_; }
  std::span<const std::uint8_t> Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
  }
  // Moves the body out (an asset-bundle loader takes the bytes without a copy).
  std::string TakeBody() { return std::exchange(body_, {}); }

  // A header of the final answer, by case-insensitive name.
  std::optional<std::string> ResponseHeader(std::string_view name) const;

 private:
  friend class Http;

  HttpRequest(HttpRequestKind kind, std::string url, HttpOptions options);

  // Transfer plumbing, called by the facility.
  bool OnBodyData(const char* data, size_t size);
  bool OnHeaderLine(std::string_view line);
  // The transfer ended, by either client: `failure` empty when the answer arrived whole, else what
  // failed in libcurl's wording; `status` is the last answer's.
  void FinishTransfer(long status, std::string failure);
  void RunLocal();
  // Runs the completion callback once (a failure in it is logged).
  void RunCompletion();
  void Fail(std::string error, bool networkError = true);
  bool Accepted(long status) const;
  bool OverCap(std::uint64_t bodyBytes) const;
  bool WriteBody(const char* data, size_t size);
  bool PrepareFolder();
  bool OpenTempFile();
  bool OpenResumeFile();
  bool RestartResumeFile();
  void SetWriteError(std::string what, int err);
  void DiscardTempFile();
  bool CommitFile();
  void ReleaseTransfer();

  HttpRequestKind kind_;
  std::string url_;
  HttpOptions options_;
  std::string requestBody_;
  std::filesystem::path target_;

  // How the facility runs it: over the network by libcurl or by the client of our own (Http::ClientFor
  // decides), from a file, or refused.
  enum class Route { Curl, Plain, LocalFile, Refused };
  Route route_ = Route::Curl;
  bool OverNetwork() const { return route_ == Route::Curl || route_ == Route::Plain; }
  std::filesystem::path localPath_;  // LocalFile
  std::string refusal_;              // Refused: the error to report
  std::int64_t createdFrame_ = 0;
  std::uint64_t createdPump_ = 0;
  std::uint64_t createdPass_ = 0;

  void* easy_ = nullptr;        // CURL*, while libcurl's transfer runs
  std::unique_ptr<PlainHttpTransfer> plain_;  // while our own client's transfer runs
  void* headerList_ = nullptr;  // curl_slist*
  std::string curlError_;       // libcurl's detailed error text
  std::string rangeText_;       // "N-" of a resumed file's range request
  std::optional<AtomicFile> file_;  // File: the temporary file beside the target
  int resumeFd_ = -1;               // Resume: the target itself, open for writing
  std::uint64_t resumeFrom_ = 0;    // Resume: bytes kept and asked past with a range
  bool bodyStarted_ = false;        // the first body byte of the final answer was seen
  Md5Stream md5_;
  std::string writeError_;
  StorageFault writeFault_ = StorageFault::None;
  bool tooLarge_ = false;

  bool done_ = false;
  long status_ = 0;
  long headerStatus_ = 0;  // the status line of the answer whose headers are coming
  bool networkError_ = false;
  std::string error_;
  std::string reason_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  std::string body_;
  std::uint64_t received_ = 0;
  std::int64_t expected_ = -1;
  Callback onCompleted_;
};

}  // namespace nuvo

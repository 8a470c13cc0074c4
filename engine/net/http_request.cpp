/*
 * Carries one request from its header lines through its body to a final result, for network
 * transfers and local files alike. OnHeaderLine records the answer's headers, and OnBodyData then
 * sends each chunk to memory or to the file according to status_, which must therefore be set
 * before the first chunk arrives. Either one returns false to stop the transfer and leaves the
 * cause in tooLarge_ or writeError_, from which FinishTransfer makes the error text.
 * FinishTransfer or RunLocal ends the request and commits or drops its file; the callback runs
 * separately, in RunCompletion.
 */
#include "engine/net/http_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>


#include "engine/core/log.h"
#include "engine/net/curl_functions.h"
#include "engine/net/http.h"
#include "engine/net/plain_http_transfer.h"

namespace nuvo {
namespace {

// An error answer's body is kept for the caller's log, within reason.
constexpr size_t kMaxErrorBody = 1 << 20;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Line ends are stripped only at the back, where a raw header line carries them.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The first byte position of a "Content-Range: bytes FIRST-LAST/TOTAL" value; none when unreadable.
std::optional<std::uint64_t> RangeStart(std::string_view value) {
  value = Trim(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  std::uint64_t n = 0;
  std::size_t digits = 0;
  for (; digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])); ++digits)
    n = n * 10 + static_cast<std::uint64_t>(value[digits] - '0');
  if (digits == 0 || digits >= value.size() || value[digits] != '-') return std::nullopt;
  return n;
}

}  // namespace

HttpRequest::HttpRequest(HttpRequestKind kind, std::string url, HttpOptions options)
    : kind_(kind), url_(std::move(url)), options_(std::move(options)) {}

// The transfer is detached before the file is closed, so no client can still deliver data to it.
// The callback does not run.
HttpRequest::~HttpRequest() {
  ReleaseTransfer();
  DiscardTempFile();
}

// On a finished request the callback runs inside this call, and an exception from it reaches the
// caller, unlike in RunCompletion. Before that, a second call replaces the first callback.
void HttpRequest::OnCompleted(Callback callback) {
  if (done_) {
    if (callback) callback(*this);
    return;
  }
  onCompleted_ = std::move(callback);
}

void HttpRequest::Abort() {
  if (done_) return;
  ReleaseTransfer();
  DiscardTempFile();
  // Cleared so that a later RunCompletion finds nothing to call: an aborted request does not
  // report to its callback.
  onCompleted_ = nullptr;
  Fail("Request aborted");
}

float HttpRequest::DownloadProgress() const {
  if (done_) return 1.0f;
  // Without a known length the progress stays at 0 until the request is done.
  if (expected_ <= 0) return 0.0f;
  // A resumed file counts the bytes it kept on both sides.
  const std::uint64_t kept = status_ == 206 ? resumeFrom_ : 0;
  // With 600 bytes kept, 400 announced and 200 received, this is 800 / 1000 = 0.8. The clamp below
  // covers a body longer than announced.
  const double p = static_cast<double>(received_ + kept) / static_cast<double>(static_cast<std::uint64_t>(expected_) + kept);
  return static_cast<float>(p > 1.0 ? 1.0 : p);
}

std::optional<std::string> HttpRequest::ResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_)
    if (EqualsIgnoreCase(key, name)) return value;
  return std::nullopt;
}

// A resumed file ignores commitStatuses: 200 starts it over and 206 continues it, and no other
// status may touch it.
bool HttpRequest::Accepted(long status) const {
  if (kind_ == HttpRequestKind::Resume) return status == 200 || status == 206;
  if (status < 200 || status >= 300) return false;
  const auto& wanted = options_.commitStatuses;
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), status) != wanted.end();
}

// A body of exactly maxBodyBytes still passes.
bool HttpRequest::OverCap(std::uint64_t bodyBytes) const {
  return options_.maxBodyBytes > 0 && bodyBytes > options_.maxBodyBytes;
}

bool HttpRequest::OnHeaderLine(std::string_view line) {
  line = Trim(line);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or a 100 Continue): forget the previous one's headers.
    responseHeaders_.clear();
    reason_.clear();
    expected_ = -1;
    headerStatus_ = 0;
    // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" leaves the reason empty.
    const size_t codeStart = line.find(' ');
    if (codeStart != std::string_view::npos) {
      const size_t reasonStart = line.find(' ', codeStart + 1);
      const std::string_view code = line.substr(codeStart + 1, reasonStart == std::string_view::npos
                                                                   ? std::string_view::npos
                                                                   : reasonStart - codeStart - 1);
      for (const char c : code)
        if (std::isdigit(static_cast<unsigned char>(c))) headerStatus_ = headerStatus_ * 10 + (c - '0');
      if (reasonStart != std::string_view::npos) reason_ = std::string(Trim(line.substr(reasonStart + 1)));
    }
    return true;
  }
  const size_t colon = line.find(':');
  // Lines without a name, the blank line that ends the headers among them, are skipped without
  // stopping the transfer.
  if (colon == std::string_view::npos || colon == 0) return true;
  responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  if (EqualsIgnoreCase(responseHeaders_.back().first, "Content-Length")) {
    const std::string& v = responseHeaders_.back().second;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // An unreadable or negative length counts as unknown. The cap is then enforced only as the
    // body streams.
    expected_ = (end != v.c_str() && n >= 0) ? n : -1;
    // An announced body over the cap ends the transfer before any of it is read.
    if (expected_ >= 0 && headerStatus_ >= 200 && headerStatus_ < 300) {
      // With a cap of 1000 and 600 bytes held, a 206 announcing 500 more makes 1100 and is
      // stopped. A 200 announcing 500 passes, since the file starts over.
      const std::uint64_t kept = headerStatus_ == 206 ? resumeFrom_ : 0;
      if (OverCap(static_cast<std::uint64_t>(expected_) + kept)) {
        tooLarge_ = true;
        return false;
      }
    }
  }
  return true;
}

bool HttpRequest::OnBodyData(const char* data, size_t size) {
  const bool toFile = (kind_ == HttpRequestKind::File || kind_ == HttpRequestKind::Resume) && Accepted(status_);
  if (!toFile) {
    if (kind_ == HttpRequestKind::File || kind_ == HttpRequestKind::Resume) {
      // An error page, not the file: keep (a bounded amount of) it for the caller, write nothing.
      if (body_.size() < kMaxErrorBody) body_.append(data, std::min(size, kMaxErrorBody - body_.size()));
    } else {
      // Checked before appending, so body_ never grows past the cap.
      if (OverCap(body_.size() + size)) {
        tooLarge_ = true;
        return false;
      }
      body_.append(data, size);
    }
    // Counts the whole chunk, even the part of an error page that was not kept.
    received_ += size;
    return true;
  }
  // The file is prepared once, on the first chunk. CommitFile reads bodyStarted_ to recognise an
  // answer that had no body.
  if (!bodyStarted_) {
    bodyStarted_ = true;
    if (kind_ == HttpRequestKind::Resume) {
      if (status_ == 200) {
        // The server sent the whole file instead of the range: start the file over.
        if (!RestartResumeFile()) return false;
      } else {
        const auto range = ResponseHeader("Content-Range");
        const auto start = range ? RangeStart(*range) : std::nullopt;
        // With 600 bytes held, a range starting at 500 would write 100 bytes twice and one
        // starting at 700 would leave a gap, so only an exact match is appended. A missing or
        // unreadable Content-Range is refused as well.
        if (!start || *start != resumeFrom_) {
          writeError_ = "The answer's range (" + range.value_or("none") + ") does not continue the " +
                        std::to_string(resumeFrom_) + " bytes held";
          return false;
        }
      }
    } else if (!file_ && !OpenTempFile()) {
      return false;
    }
  }
  // After a restart resumeFrom_ is 0, so the same sum serves both the 200 and the 206 answer.
  const std::uint64_t kept = kind_ == HttpRequestKind::Resume ? resumeFrom_ : 0;
  if (OverCap(kept + received_ + size)) {
    tooLarge_ = true;
    return false;
  }
  if (!WriteBody(data, size)) return false;
  received_ += size;
  return true;
}

bool HttpRequest::WriteBody(const char* data, size_t size) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data), size);
  if (kind_ == HttpRequestKind::File) {
    if (!file_->Write(bytes)) {
      writeError_ = file_->Error();
      writeFault_ = Storage::Classify(file_->ErrorNumber());
      return false;
    }
  } else {
    std::size_t left = size;
    const char* at = data;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (left > 0) {
      const ssize_t n = ::write(resumeFd_, at, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        SetWriteError("Cannot write " + target_.string(), errno);
        return false;
      }
      at += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // Reached only when the whole chunk was written, so the digest follows the file's bytes in
  // order.
  md5_.Update(bytes);
  return true;
}

void HttpRequest::SetWriteError(std::string what, int err) {
  writeError_ = std::move(what) + ": " + ErrnoText(err);
  writeFault_ = Storage::Classify(err);
}

bool HttpRequest::PrepareFolder() {
  std::error_code ec;
  const auto folder = target_.parent_path();
  // A bare file name has no parent folder and needs none created. A folder that already exists is
  // not an error.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    writeError_ = "Cannot create the folder " + folder.string() + ": " + ec.message();
    writeFault_ = Storage::Classify(ec.value());
    return false;
  }
  return true;
}

bool HttpRequest::OpenTempFile() {
  if (!PrepareFolder()) return false;
  file_.emplace(target_);
  if (!file_->IsOpen()) {
    writeError_ = file_->Error();
    writeFault_ = Storage::Classify(file_->ErrorNumber());
    // Emptied on failure, because an engaged file_ means an open temporary file to OnBodyData and
    // CommitFile.
    file_.reset();
    return false;
  }
  md5_.Reset();
  return true;
}

bool HttpRequest::OpenResumeFile() {
  if (!PrepareFolder()) return false;
  // Opened without O_TRUNC to keep the held bytes, and for reading as well because they are hashed
  // below.
  resumeFd_ = ::open(target_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (resumeFd_ < 0) {
    SetWriteError("Cannot open " + target_.string(), errno);
    return false;
  }
  // The kept bytes go into the digest first, so the finished file is never read again.
  md5_.Reset();
  std::uint64_t held = 0;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(resumeFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetWriteError("Cannot read " + target_.string(), errno);
      return false;
    }
    // Reading to the end also leaves the file offset there, which is where WriteBody appends.
    // Anything that moves the offset in between would break the resumed file.
    if (n == 0) break;
    md5_.Update(std::span(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)));
    held += static_cast<std::uint64_t>(n);
  }
  resumeFrom_ = held;
  // Kept bytes already over the cap cannot be the start of the right file.
  if (OverCap(held)) return RestartResumeFile();
  return true;
}

bool HttpRequest::RestartResumeFile() {
  // ftruncate does not move the offset. Without the seek, the next write would land at the old
  // position and leave a run of zeros before it.
  if (::ftruncate(resumeFd_, 0) != 0 || ::lseek(resumeFd_, 0, SEEK_SET) != 0) {
    SetWriteError("Cannot start " + target_.string() + " over", errno);
    return false;
  }
  resumeFrom_ = 0;
  md5_.Reset();
  return true;
}

void HttpRequest::DiscardTempFile() {
  // A temporary file is dropped; a resumed file keeps what it received, for the next attempt.
  file_.reset();
  if (resumeFd_ >= 0) {
    ::close(resumeFd_);
    // Marks the descriptor as closed, so a repeated call cannot close a number the system has
    // since given to another file.
    resumeFd_ = -1;
  }
}

bool HttpRequest::CommitFile() {
  if (kind_ == HttpRequestKind::Resume) {
    // An empty whole-file answer still replaces what was held.
    if (!bodyStarted_ && status_ == 200 && !RestartResumeFile()) return false;
    // Taken out of the member before closing, so that DiscardTempFile on the failure path does not
    // close it a second time.
    const int fd = std::exchange(resumeFd_, -1);
    // Made durable by the caller's commit, once for all its files (its syncs run on several
    // threads; starting the write-back of each file here would cost the main thread per file).
    if (::close(fd) != 0) {
      SetWriteError("Cannot write " + target_.string(), errno);
      return false;
    }
    return true;
  }
  // An empty body never opened the file.
  if (!file_ && !OpenTempFile()) return false;
  const bool ok = file_->Commit();
  if (!ok) {
    writeError_ = file_->Error();
    writeFault_ = Storage::Classify(file_->ErrorNumber());
  }
  // Dropped whether or not the commit worked, which is why the error is copied out first.
  file_.reset();
  return ok;
}

// Only records the outcome. It closes no file and runs no callback, so callers discard a partly
// written file themselves.
void HttpRequest::Fail(std::string error, bool networkError) {
  done_ = true;
  networkError_ = networkError;
  error_ = std::move(error);
}

// Reads the whole file in one call and reports it like a 200 answer. A Resume request must already
// have resumeFd_ open, since the restart below truncates through it.
void HttpRequest::RunLocal() {
  if (route_ == Route::Refused) {
    Fail(refusal_);
    return;
  }
  std::error_code ec;
  // Opening a folder as a stream can succeed on POSIX systems and fail only on reading, so it is
  // ruled out first.
  if (std::filesystem::is_directory(localPath_, ec)) {
    Fail("Cannot read " + localPath_.string() + ": it is a folder");
    return;
  }
  // The stream need not set errno, so it is cleared to keep an older error out of the message;
  // ENOENT stands in when it stays 0.
  errno = 0;
  std::ifstream in(localPath_, std::ios::binary);
  if (!in) {
    Fail("Cannot read " + localPath_.string() + ": " + ErrnoText(errno ? errno : ENOENT));
    return;
  }
  const bool toFile = kind_ == HttpRequestKind::File || kind_ == HttpRequestKind::Resume;
  status_ = 200;
  // Set even for an empty file. Otherwise CommitFile would take the body for missing and truncate
  // a resumed file that was just written.
  bodyStarted_ = true;
  if (kind_ == HttpRequestKind::File && !OpenTempFile()) {
    Fail(writeError_);
    return;
  }
  // A local file is always read whole.
  if (kind_ == HttpRequestKind::Resume && !RestartResumeFile()) {
    DiscardTempFile();
    Fail(writeError_);
    return;
  }
  char buffer[64 * 1024];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last, short read puts the stream in a failed state but still delivers bytes, so the
    // count decides and not the stream's state.
    const auto n = static_cast<size_t>(in.gcount());
    if (n == 0) break;
    if (OverCap(received_ + n)) {
      tooLarge_ = true;
      DiscardTempFile();
      body_.clear();
      Fail("Answer larger than " + std::to_string(options_.maxBodyBytes) + " bytes");
      return;
    }
    if (toFile) {
      if (!WriteBody(buffer, n)) {
        DiscardTempFile();
        Fail(writeError_);
        return;
      }
    } else {
      body_.append(buffer, n);
    }
    received_ += n;
  }
  // Reaching the end sets only the eof and fail bits; bad() means a real read error.
  if (in.bad()) {
    DiscardTempFile();
    body_.clear();
    Fail("Cannot read " + localPath_.string());
    return;
  }
  if (toFile && !CommitFile()) {
    DiscardTempFile();
    Fail(writeError_);
    return;
  }
  done_ = true;
}

void HttpRequest::RunCompletion() {
  // Moved out first, so it runs at most once and what it captured is released on return, even a
  // pointer to this request.
  auto callback = std::exchange(onCompleted_, nullptr);
  if (!callback) return;
  try {
    callback(*this);
  } catch (const std::exception& e) {
    Log::Error("HTTP completion callback for " + url_ + " failed: " + e.what());
  } catch (...) {
    Log::Error("HTTP completion callback for " + url_ + " failed");
  }
}

void HttpRequest::ReleaseTransfer() {
  // Detached before the header list is freed, because libcurl reads that list for as long as the
  // transfer uses it.
  if (easy_ || plain_) Http::Detach(*this);
  if (headerList_) {
    CurlFunctions::Loaded().curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
}

// An empty `failure` means the client got a complete answer, whatever its status. A write error is
// reported only when `failure` is set too.
void HttpRequest::FinishTransfer(long status, std::string failure) {
  status_ = status;
  ReleaseTransfer();
  done_ = true;
  if (!failure.empty() || tooLarge_) {
    DiscardTempFile();
    networkError_ = true;
    // The cause recorded while handling the data comes before the client's own text, which only
    // knows that the transfer stopped.
    if (tooLarge_) {
      error_ = "Answer larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
    } else if (!writeError_.empty()) {
      error_ = writeError_;
    } else {
      error_ = std::move(failure);
    }
    return;
  }
  // An HTTP error status sets an error text but not networkError_, as the server did answer.
  if (status_ >= 400) {
    error_ = "HTTP " + std::to_string(status_) + (reason_.empty() ? "" : " " + reason_);
  }
  if (kind_ == HttpRequestKind::File || kind_ == HttpRequestKind::Resume) {
    // A status that is not accepted, such as 204 when commitStatuses holds only 200, leaves the
    // target alone without setting networkError_, so callers have to look at the status too.
    if (Accepted(status_)) {
      if (!CommitFile()) {
        DiscardTempFile();
        networkError_ = true;
        error_ = writeError_;
      }
    } else {
      DiscardTempFile();
    }
  }
}

}  // namespace nuvo

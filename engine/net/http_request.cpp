#include "engine/net/http_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <curl/curl.h>

#include "engine/net/http.h"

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
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

HttpRequest::HttpRequest(HttpRequestKind kind, std::string url, HttpOptions options)
    : kind_(kind), url_(std::move(url)), options_(std::move(options)) {}

HttpRequest::~HttpRequest() {
  ReleaseTransfer();
  DiscardTempFile();
}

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
  onCompleted_ = nullptr;
  Fail("Request aborted");
}

float HttpRequest::DownloadProgress() const {
  if (done_) return 1.0f;
  if (expected_ <= 0) return 0.0f;
  const double p = static_cast<double>(received_) / static_cast<double>(expected_);
  return static_cast<float>(p > 1.0 ? 1.0 : p);
}

std::optional<std::string> HttpRequest::ResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_)
    if (EqualsIgnoreCase(key, name)) return value;
  return std::nullopt;
}

void HttpRequest::OnHeaderLine(std::string_view line) {
  line = Trim(line);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or a 100 Continue): forget the previous one's headers.
    responseHeaders_.clear();
    reason_.clear();
    expected_ = -1;
    const size_t codeStart = line.find(' ');
    if (codeStart != std::string_view::npos) {
      const size_t reasonStart = line.find(' ', codeStart + 1);
      if (reasonStart != std::string_view::npos) reason_ = std::string(Trim(line.substr(reasonStart + 1)));
    }
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  if (EqualsIgnoreCase(responseHeaders_.back().first, "Content-Length")) {
    const std::string& v = responseHeaders_.back().second;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    expected_ = (end != v.c_str() && n >= 0) ? n : -1;
  }
}

bool HttpRequest::OnBodyData(const char* data, size_t size) {
  if (kind_ != HttpRequestKind::File || status_ < 200 || status_ >= 300) {
    if (kind_ == HttpRequestKind::File) {
      // An error page, not the file: keep (a bounded amount of) it for the caller, write nothing.
      if (body_.size() < kMaxErrorBody) body_.append(data, std::min(size, kMaxErrorBody - body_.size()));
    } else {
      body_.append(data, size);
    }
    received_ += size;
    return true;
  }
  if (!file_ && !OpenTempFile()) return false;
  if (std::fwrite(data, 1, size, file_) != size) {
    writeError_ = "Cannot write " + tempPath_.string() + ": " + ErrnoText(errno);
    return false;
  }
  received_ += size;
  return true;
}

bool HttpRequest::OpenTempFile() {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const auto folder = target_.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    writeError_ = "Cannot create the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = target_;
    candidate += "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".part";
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      writeError_ = "Cannot create " + candidate.string() + ": " + ErrnoText(errno);
      return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      writeError_ = "Cannot open " + candidate.string();
      return false;
    }
    tempPath_ = std::move(candidate);
    return true;
  }
  writeError_ = "Cannot find a free temporary name beside " + target_.string();
  return false;
}

void HttpRequest::DiscardTempFile() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(tempPath_, ignored);
    tempPath_.clear();
  }
}

bool HttpRequest::CommitTempFile() {
  // An empty body never opened the file.
  if (!file_ && !OpenTempFile()) return false;
  bool ok = std::fflush(file_) == 0 && ::fdatasync(fileno(file_)) == 0;
  if (!ok) writeError_ = "Cannot write " + tempPath_.string() + ": " + ErrnoText(errno);
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    writeError_ = "Cannot write " + tempPath_.string() + ": " + ErrnoText(errno);
  }
  file_ = nullptr;
  if (!ok) return false;
  std::error_code ec;
  std::filesystem::rename(tempPath_, target_, ec);
  if (ec) {
    writeError_ = "Cannot replace " + target_.string() + ": " + ec.message();
    return false;
  }
  tempPath_.clear();
  return true;
}

void HttpRequest::Fail(std::string error, bool networkError) {
  done_ = true;
  networkError_ = networkError;
  error_ = std::move(error);
}

void HttpRequest::RunLocal() {
  if (route_ == Route::Refused) {
    Fail(refusal_);
    return;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(localPath_, ec)) {
    Fail("Cannot read " + localPath_.string() + ": it is a folder");
    return;
  }
  errno = 0;
  std::ifstream in(localPath_, std::ios::binary);
  if (!in) {
    Fail("Cannot read " + localPath_.string() + ": " + ErrnoText(errno ? errno : ENOENT));
    return;
  }
  char buffer[64 * 1024];
  if (kind_ == HttpRequestKind::File) {
    if (!OpenTempFile()) {
      Fail(writeError_);
      return;
    }
  }
  while (in) {
    in.read(buffer, sizeof buffer);
    const auto n = static_cast<size_t>(in.gcount());
    if (n == 0) break;
    if (kind_ == HttpRequestKind::File) {
      if (std::fwrite(buffer, 1, n, file_) != n) {
        writeError_ = "Cannot write " + tempPath_.string() + ": " + ErrnoText(errno);
        DiscardTempFile();
        Fail(writeError_);
        return;
      }
    } else {
      body_.append(buffer, n);
    }
    received_ += n;
  }
  if (in.bad()) {
    DiscardTempFile();
    body_.clear();
    Fail("Cannot read " + localPath_.string());
    return;
  }
  if (kind_ == HttpRequestKind::File && !CommitTempFile()) {
    DiscardTempFile();
    Fail(writeError_);
    return;
  }
  status_ = 200;
  done_ = true;
}

void HttpRequest::ReleaseTransfer() {
  if (easy_) Http::Detach(*this);
  if (headerList_) {
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
}

void HttpRequest::FinishTransfer(int curlResult) {
  const auto result = static_cast<CURLcode>(curlResult);
  long status = 0;
  curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
  status_ = status;
  ReleaseTransfer();
  done_ = true;
  if (result != CURLE_OK) {
    DiscardTempFile();
    networkError_ = true;
    if (!writeError_.empty()) {
      error_ = writeError_;
    } else {
      error_ = curl_easy_strerror(result);
      if (!curlError_.empty() && curlError_.c_str()[0] != '\0') error_ += std::string(": ") + curlError_.c_str();
    }
    return;
  }
  if (status_ >= 400) {
    error_ = "HTTP " + std::to_string(status_) + (reason_.empty() ? "" : " " + reason_);
  }
  if (kind_ == HttpRequestKind::File) {
    if (status_ >= 200 && status_ < 300) {
      if (!CommitTempFile()) {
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

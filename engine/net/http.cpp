#include "engine/net/http.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/crypto_functions.h"
#include "engine/net/curl_functions.h"
#include "engine/net/http_address.h"
#include "engine/net/network.h"
#include "engine/net/plain_http_connections.h"
#include "engine/net/plain_http_transfer.h"

namespace nuvo {
namespace {

struct HttpState {
  CURLM* multi = nullptr;   // made with the first transfer, which loads libcurl
  CURLSH* share = nullptr;
  std::unordered_set<HttpRequest*> transfers;     // in the multi handle
  std::vector<HttpRequest*> plain;                // our own client's, in the order they started
  PlainHttpConnections idle;                      // our own client's kept-alive connections
  std::vector<std::weak_ptr<HttpRequest>> local;  // file locations and refusals, finished by Pump
  std::uint64_t pumps = 0;   // the frame's pumps (Pump)
  std::uint64_t passes = 0;  // every pass over the requests: the frame's pumps and its extra ones
  std::uint64_t completions = 0;
  HttpTimeouts defaults;
  std::string noProxy;
};

// Made on first use and never destroyed: requests may outlive every static at exit.
HttpState& State() {
  static HttpState* state = [] {
    auto* s = new HttpState;
    // Loopback never goes through a proxy from the environment.
    s->noProxy = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
      if (const char* v = std::getenv(name); v && *v) {
        s->noProxy += ",";
        s->noProxy += v;
        break;
      }
    }
    FrameHooks::Add(FramePhase::Network, [] { Http::Pump(); });
    FrameHooks::SetCompletionPump([](std::chrono::microseconds maxWait) -> int {
      if (!Http::NetworkTransfersRunning() && !Http::FileReadsWaiting()) return -1;
      return static_cast<int>(Http::PumpTransfers(maxWait));
    });
    FrameHooks::SetIdleWork([](std::chrono::microseconds maxWait) { return Http::Advance(maxWait); });
    return s;
  }();
  return *state;
}

// libcurl's functions, once the first transfer loaded them (every transfer exists only after that).
const CurlFunctions& Curl() { return CurlFunctions::Loaded(); }

// Loads libcurl and makes the multi handle on the first call; null, with the reason, when the library
// cannot be loaded.
const CurlFunctions* LoadCurl(HttpState& s, std::string* error) {
  if (s.multi != nullptr) return &Curl();
  const CurlFunctions* curl = CurlFunctions::Load(error);
  if (curl == nullptr) return nullptr;
  s.multi = curl->curl_multi_init();
  // Idle kept-alive connections are cached for reuse by later requests to the same host.
  curl->curl_multi_setopt(s.multi, CURLMOPT_MAXCONNECTS, 16L);
  s.share = curl->curl_share_init();
  curl->curl_share_setopt(s.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl->curl_share_setopt(s.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  return curl;
}

// "scheme" of "scheme://rest", lower-cased; empty when the location has none.
std::string SchemeOf(const std::string& url) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return {};
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (size_t i = 0; i < sep; ++i) {
    const char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  std::string scheme = url.substr(0, sep);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

// Redirects a request follows at most: fewer for a script's transfer.
long MaxRedirects(const HttpOptions& options) { return options.networkOnly ? 5 : 10; }

// A POST without a Content-Type header of the caller goes as application/octet-stream.
bool HasContentType(const std::vector<std::pair<std::string, std::string>>& headers) {
  return std::any_of(headers.begin(), headers.end(), [](const auto& h) {
    std::string lower = h.first;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "content-type";
  });
}

// A file location is read by the first pass over the requests after the one (or the call) that made
// it, so never within the call that made it; the frame's extra passes count, so a read made by a
// routine step ends within the same frame, as a transfer that answers at once does. A refused request
// ends no sooner than a later frame: not in the pump that saw it made, and, within a frame loop, not in
// the frame that made it.
bool LocalDue(std::int64_t createdFrame, std::uint64_t createdPump, std::uint64_t createdPass, const HttpState& s,
              bool fileRead) {
  if (fileRead) return s.passes > createdPass;
  return s.pumps > createdPump + 1 || (s.pumps > createdPump && Time::FrameCount() > createdFrame);
}

}  // namespace

void Http::RunCallbacks(const std::vector<std::shared_ptr<HttpRequest>>& finished) {
  for (const auto& r : finished) r->RunCompletion();
}

std::shared_ptr<HttpRequest> Http::Get(std::string url, HttpOptions options) {
  return Start(std::shared_ptr<HttpRequest>(new HttpRequest(HttpRequestKind::Get, std::move(url), std::move(options))));
}

std::shared_ptr<HttpRequest> Http::GetBundle(std::string url, HttpOptions options) {
  return Start(
      std::shared_ptr<HttpRequest>(new HttpRequest(HttpRequestKind::Bundle, std::move(url), std::move(options))));
}

std::shared_ptr<HttpRequest> Http::GetFile(std::string url, std::filesystem::path target, HttpOptions options) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(HttpRequestKind::File, std::move(url), std::move(options)));
  request->target_ = std::move(target);
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> Http::ResumeFile(std::string url, std::filesystem::path target, HttpOptions options) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(HttpRequestKind::Resume, std::move(url), std::move(options)));
  request->target_ = std::move(target);
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> Http::Post(std::string url, std::string body, HttpOptions options) {
  std::shared_ptr<HttpRequest> request(new HttpRequest(HttpRequestKind::Post, std::move(url), std::move(options)));
  request->requestBody_ = std::move(body);
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> Http::Start(std::shared_ptr<HttpRequest> request) {
  HttpState& s = State();
  HttpRequest& r = *request;
  r.createdFrame_ = Time::FrameCount();
  r.createdPump_ = s.pumps;
  r.createdPass_ = s.passes;
  const std::string scheme = SchemeOf(r.url_);
  if (r.options_.networkOnly && scheme != "http" && scheme != "https") {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = (scheme.empty() ? std::string("Location without a scheme") : "Location scheme \"" + scheme + "\"") +
                 " refused in " + r.url_ + ": scripts fetch http and https only";
  } else if (scheme.empty() || scheme == "file") {
    // The packaged folder read as a web request: a path, or file:// followed by a path.
    r.route_ = HttpRequest::Route::LocalFile;
    std::string path = scheme.empty() ? r.url_ : r.url_.substr(7);
    if (path.starts_with("localhost/")) path.erase(0, 9);
    r.localPath_ = path;
    if (path.empty()) {
      r.route_ = HttpRequest::Route::Refused;
      r.refusal_ = "Empty request location";
    }
  } else if (scheme != "http" && scheme != "https") {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = "Unsupported location scheme \"" + scheme + "\" in " + r.url_;
  } else if (Network::Reachability() == NetworkReachability::NotReachable) {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = "Network is not reachable";
  }
  if (r.route_ == HttpRequest::Route::Curl && OwnClientServes(r.url_)) r.route_ = HttpRequest::Route::Plain;
  if (r.kind_ == HttpRequestKind::Resume && r.OverNetwork() && !r.OpenResumeFile()) {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = r.writeError_;
  }
  if (r.kind_ == HttpRequestKind::Resume && r.route_ == HttpRequest::Route::LocalFile && !r.PrepareFolder()) {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = r.writeError_;
  }
  if (r.kind_ == HttpRequestKind::Resume && r.route_ == HttpRequest::Route::LocalFile) {
    r.resumeFd_ = ::open(r.target_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (r.resumeFd_ < 0) {
      r.SetWriteError("Cannot open " + r.target_.string(), errno);
      r.route_ = HttpRequest::Route::Refused;
      r.refusal_ = r.writeError_;
    }
  }
  if (r.route_ == HttpRequest::Route::Curl) StartCurl(r);
  if (r.route_ == HttpRequest::Route::Plain) StartPlain(r);
  if (!r.OverNetwork()) s.local.push_back(request);
  return request;
}

bool Http::OwnClientServes(const std::string& url) {
  // libcurl reads these for every transfer; with any of them set it keeps serving, so that a proxy
  // (or an exception to one) is honoured exactly as before.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    if (const char* v = std::getenv(name); v && *v) return false;
  return HttpAddress::Parse(url).has_value();
}

void Http::StartPlain(HttpRequest& r) {
  HttpState& s = State();
  PlainHttpTransfer::Setup setup;
  setup.url = r.url_;
  setup.timeouts = r.options_.timeouts ? *r.options_.timeouts : s.defaults;
  setup.followRedirects = r.options_.followRedirects;
  setup.maxRedirects = MaxRedirects(r.options_);
  setup.method = r.kind_ == HttpRequestKind::Post ? "POST" : "GET";
  if (!r.options_.method.empty()) setup.method = r.options_.method;
  setup.headers = r.options_.headers;
  if (r.kind_ == HttpRequestKind::Post) {
    setup.sendsBody = true;
    setup.body = r.requestBody_;
    if (!HasContentType(setup.headers)) setup.headers.emplace_back("Content-Type", "application/octet-stream");
  }
  if (r.resumeFrom_ > 0) setup.headers.emplace_back("Range", "bytes=" + std::to_string(r.resumeFrom_) + "-");
  // The same calls libcurl's callbacks make (WriteCallback, HeaderCallback).
  setup.onLine = [&r](std::string_view line) { return r.OnHeaderLine(line); };
  setup.onBody = [&r](const char* data, std::size_t size, long status) {
    r.status_ = status;
    return r.OnBodyData(data, size);
  };
  r.plain_ = std::make_unique<PlainHttpTransfer>(std::move(setup), s.idle);
  s.plain.push_back(&r);
  // Sent by the next pass over the transfers, as libcurl's are.
}

void Http::StepPlainTransfers(std::vector<std::shared_ptr<HttpRequest>>* finished) {
  HttpState& s = State();
  if (s.plain.empty()) return;
  // A copy: a finished transfer leaves the list.
  const std::vector<HttpRequest*> running = s.plain;
  for (HttpRequest* raw : running) {
    PlainHttpTransfer& transfer = *raw->plain_;
    transfer.Step();
    if (!transfer.Finished() || finished == nullptr) continue;
    auto r = raw->shared_from_this();
    if (const auto& handover = transfer.HandedOver()) {
      // A redirect to https (or to an address our client does not take): libcurl goes on from there.
      const PlainHttpTransfer::Handover next = *handover;
      const long status = transfer.Status();
      Detach(*r);
      if (StartCurl(*r, &next.url, next.redirectsLeft, next.asGet)) continue;
      r->FinishTransfer(status, r->refusal_);
    } else {
      r->FinishTransfer(transfer.Status(), transfer.Failure());
    }
    finished->push_back(std::move(r));
  }
}

bool Http::NetworkTransfersRunning() {
  const HttpState& s = State();
  return !s.transfers.empty() || !s.plain.empty();
}

void Http::WaitForActivity(std::chrono::milliseconds maxWait) {
  HttpState& s = State();
  std::vector<curl_waitfd> fds;
  bool resolving = false;
  for (HttpRequest* r : s.plain) {
    const pollfd wanted = r->plain_->Wanted();
    if (wanted.fd < 0) {
      resolving = true;
    } else {
      fds.push_back({wanted.fd, wanted.events, 0});
    }
  }
  // A name being resolved has no socket to wait on: look again soon.
  if (resolving) maxWait = std::min(maxWait, std::chrono::milliseconds(1));
  const int timeout = static_cast<int>(std::max<std::int64_t>(maxWait.count(), 0));
  if (!s.transfers.empty()) {
    Curl().curl_multi_poll(s.multi, fds.data(), static_cast<unsigned>(fds.size()), timeout, nullptr);
    return;
  }
  if (fds.empty()) {
    std::this_thread::sleep_for(std::min(maxWait, std::chrono::milliseconds(1)));
    return;
  }
  std::vector<pollfd> polled;
  for (const curl_waitfd& f : fds) polled.push_back({f.fd, f.events, 0});
  ::poll(polled.data(), polled.size(), timeout);
}

bool Http::StartCurl(HttpRequest& r, const std::string* continuation, long redirectsLeft, bool asGet) {
  HttpState& s = State();
  std::string why;
  r.route_ = HttpRequest::Route::Curl;
  const CurlFunctions* curl = LoadCurl(s, &why);
  if (curl == nullptr) {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = why;
    return false;
  }
  CURL* easy = curl->curl_easy_init();
  if (!easy) {
    r.route_ = HttpRequest::Route::Refused;
    r.refusal_ = "Cannot create a transfer";
    return false;
  }
  r.curlError_.assign(CURL_ERROR_SIZE, '\0');
  const HttpTimeouts& t = r.options_.timeouts ? *r.options_.timeouts : s.defaults;

  curl->curl_easy_setopt(easy, CURLOPT_URL, continuation ? continuation->c_str() : r.url_.c_str());
  curl->curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl->curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.curlError_.data());
  curl->curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->curl_easy_setopt(easy, CURLOPT_SHARE, s.share);
  curl->curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // No downgrade: a request made over https follows redirects to https only.
  curl->curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, SchemeOf(r.url_) == "https" ? "https" : "http,https");
  curl->curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.options_.followRedirects ? 1L : 0L);
  curl->curl_easy_setopt(easy, CURLOPT_MAXREDIRS, redirectsLeft >= 0 ? redirectsLeft : MaxRedirects(r.options_));
  curl->curl_easy_setopt(easy, CURLOPT_NOPROXY, s.noProxy.c_str());
  curl->curl_easy_setopt(easy, CURLOPT_USERAGENT, "holdfasts/1");
  curl->curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  // Certificates and host names are always checked; only the trusted authorities can change.
  curl->curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl->curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const std::filesystem::path& ca = CaFile(); !ca.empty()) curl->curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl->curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.connect.count()));
  curl->curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.total.count()));
  curl->curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedBytesPerSecond);
  curl->curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.lowSpeedTime.count()));
  curl->curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Http::WriteCallback);
  curl->curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl->curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Http::HeaderCallback);
  curl->curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  if (r.kind_ == HttpRequestKind::File || r.kind_ == HttpRequestKind::Resume)
    curl->curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
  // The range is asked for by hand: libcurl's own resume refuses a 200 answer, which here means
  // "start the file over".
  r.rangeText_ = r.resumeFrom_ > 0 ? std::to_string(r.resumeFrom_) + "-" : std::string();
  if (!r.rangeText_.empty()) curl->curl_easy_setopt(easy, CURLOPT_RANGE, r.rangeText_.c_str());

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : r.options_.headers)
    headers = curl->curl_slist_append(headers, (name + ": " + value).c_str());
  if (r.kind_ == HttpRequestKind::Post && !asGet) {
    curl->curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl->curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.requestBody_.data());
    curl->curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.requestBody_.size()));
    if (!HasContentType(r.options_.headers))
      headers = curl->curl_slist_append(headers, "Content-Type: application/octet-stream");
    // No "Expect: 100-continue" round trip before the body.
    headers = curl->curl_slist_append(headers, "Expect:");
  }
  if (r.options_.method == "HEAD")
    curl->curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  else if (!r.options_.method.empty() && !asGet)
    curl->curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.options_.method.c_str());
  if (headers) curl->curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  r.headerList_ = headers;
  r.easy_ = easy;
  curl->curl_multi_add_handle(s.multi, easy);
  s.transfers.insert(&r);
  // Sent by the next pass over the transfers, which comes soon: the frame's next extra pump (where
  // the callbacks that start most requests run), or a capped frame's idle end. Sending each one here
  // would pass over every transfer in flight once more per request.
  return true;
}

void Http::Detach(HttpRequest& r) {
  HttpState& s = State();
  if (r.plain_) {
    std::erase(s.plain, &r);
    r.plain_.reset();
    return;
  }
  auto* easy = static_cast<CURL*>(r.easy_);
  Curl().curl_multi_remove_handle(s.multi, easy);
  Curl().curl_easy_cleanup(easy);
  r.easy_ = nullptr;
  s.transfers.erase(&r);
}

std::size_t Http::WriteCallback(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<HttpRequest*>(user);
  long status = 0;
  Curl().curl_easy_getinfo(static_cast<CURL*>(r->easy_), CURLINFO_RESPONSE_CODE, &status);
  r->status_ = status;
  return r->OnBodyData(data, size * count) ? size * count : 0;
}

std::size_t Http::HeaderCallback(char* data, std::size_t size, std::size_t count, void* user) {
  // A different count aborts the transfer (an announced body over the cap).
  return static_cast<HttpRequest*>(user)->OnHeaderLine(std::string_view(data, size * count)) ? size * count : 0;
}

void Http::RunDueLocal(std::vector<std::shared_ptr<HttpRequest>>& finished, bool refusalsToo) {
  HttpState& s = State();
  if (s.local.empty()) return;
  std::vector<std::weak_ptr<HttpRequest>> waiting;
  for (auto& weak : std::exchange(s.local, {})) {
    auto r = weak.lock();
    if (!r || r->done_) continue;  // dropped or aborted
    const bool fileRead = r->route_ == HttpRequest::Route::LocalFile;
    if ((fileRead || refusalsToo) && LocalDue(r->createdFrame_, r->createdPump_, r->createdPass_, s, fileRead)) {
      r->RunLocal();
      finished.push_back(std::move(r));
    } else {
      waiting.push_back(std::move(weak));
    }
  }
  // Requests made while this ran (none today) would already be in s.local.
  waiting.insert(waiting.end(), s.local.begin(), s.local.end());
  s.local = std::move(waiting);
}

bool Http::FileReadsWaiting() {
  for (const auto& weak : State().local)
    if (auto r = weak.lock(); r && !r->done_ && r->route_ == HttpRequest::Route::LocalFile) return true;
  return false;
}

void Http::Pump() {
  HttpState& s = State();
  ++s.pumps;
  ++s.passes;
  std::vector<std::shared_ptr<HttpRequest>> finished;
  RunDueLocal(finished, true);
  ReadFinishedTransfers(finished);
  s.completions += finished.size();
  // Callbacks last: they may start or drop requests.
  RunCallbacks(finished);
}

void Http::ReadFinishedTransfers(std::vector<std::shared_ptr<HttpRequest>>& finished) {
  HttpState& s = State();
  StepPlainTransfers(&finished);
  if (s.transfers.empty()) return;
  int running = 0;
  Curl().curl_multi_perform(s.multi, &running);
  int left = 0;
  while (CURLMsg* msg = Curl().curl_multi_info_read(s.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpRequest* raw = nullptr;
    Curl().curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
    if (!raw) continue;
    const CURLcode result = msg->data.result;
    auto r = raw->shared_from_this();
    long status = 0;
    Curl().curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
    std::string failure;
    if (result != CURLE_OK) {
      failure = Curl().curl_easy_strerror(result);
      if (r->curlError_.c_str()[0] != '\0') failure += std::string(": ") + r->curlError_.c_str();
    }
    r->FinishTransfer(status, std::move(failure));
    finished.push_back(std::move(r));
  }
}

std::size_t Http::CollectTransfers() {
  ++State().passes;
  std::vector<std::shared_ptr<HttpRequest>> finished;
  RunDueLocal(finished, false);
  ReadFinishedTransfers(finished);
  State().completions += finished.size();
  RunCallbacks(finished);
  return finished.size();
}

std::size_t Http::PumpTransfers(std::chrono::microseconds maxWait) {
  if (!NetworkTransfersRunning() && !FileReadsWaiting()) return 0;
  std::size_t done = CollectTransfers();
  if (done == 0 && maxWait.count() > 0 && NetworkTransfersRunning()) {
    WaitForActivity(std::chrono::milliseconds((maxWait.count() + 999) / 1000));
    done = CollectTransfers();
  }
  return done;
}

bool Http::Advance(std::chrono::microseconds maxWait) {
  HttpState& s = State();
  // Moves every transfer along; true while one still runs.
  auto step = [&s] {
    StepPlainTransfers(nullptr);
    bool running = std::any_of(s.plain.begin(), s.plain.end(), [](HttpRequest* r) { return !r->plain_->Finished(); });
    if (!s.transfers.empty()) {
      int curlRunning = 0;
      Curl().curl_multi_perform(s.multi, &curlRunning);
      running = running || curlRunning > 0;
    }
    return running;
  };
  if (!NetworkTransfersRunning()) return false;
  // Every transfer finished: only its report is left for the pump.
  if (!step()) return false;
  WaitForActivity(std::chrono::milliseconds(std::max<std::int64_t>(maxWait.count() / 1000, 1)));
  step();
  return true;
}

bool Http::Poll(std::chrono::milliseconds maxWait) {
  HttpState& s = State();
  const auto before = s.completions;
  Pump();
  if (s.completions != before) return true;
  if (!s.local.empty()) {
    Pump();
  } else if (NetworkTransfersRunning()) {
    WaitForActivity(maxWait);
    Pump();
  } else {
    std::this_thread::sleep_for(std::min(maxWait, std::chrono::milliseconds(1)));
  }
  return s.completions != before;
}

bool Http::WaitFor(const HttpRequest& request, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!request.IsDone()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    Poll(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                  std::chrono::milliseconds(100)));
  }
  return request.IsDone();
}

// Every request is made through Http's statics, from the scripts' download members (WWWManager's
// static Instance) as from the host's code, none with an object that could carry the trust file:
// it is the installed host context's.
void Http::PrepareInBackground(const std::string& url) {
  CryptoFunctions::LoadInBackground();
  const std::string scheme = SchemeOf(url);
  if ((scheme == "http" || scheme == "https") && !OwnClientServes(url)) CurlFunctions::LoadInBackground();
}

void Http::SetCaFile(std::filesystem::path path) { HostContext::Current().http.caFile = std::move(path); }
const std::filesystem::path& Http::CaFile() { return HostContext::Current().http.caFile; }

void Http::SetDefaultTimeouts(const HttpTimeouts& timeouts) { State().defaults = timeouts; }
const HttpTimeouts& Http::DefaultTimeouts() { return State().defaults; }

std::size_t Http::ActiveCount() {
  HttpState& s = State();
  std::size_t n = s.transfers.size() + s.plain.size();
  for (const auto& weak : s.local)
    if (auto r = weak.lock(); r && !r->done_) ++n;
  return n;
}

}  // namespace nuvo

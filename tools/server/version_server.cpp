#include "tools/server/version_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <microhttpd.h>

#include "engine/io/files.h"
#include "framework/content_format/release_channel.h"
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <thread>

namespace holdfasts::server {

// Exchange state of one request, from its request line to the end of its answer.
struct VersionServer::Exchange {
  std::string target;  // the request target as sent (for the access log)
  std::string method;
  std::string version;
  bool started = false;
  std::string body;
  bool bodyTooLarge = false;
  int status = 0;  // 0 until an answer was queued
  std::uint64_t bytes = 0;
};

namespace {

using Json = nlohmann::ordered_json;

// The endpoint's request is a small JSON object.
constexpr size_t kMaxRequestBody = 64 * 1024;
// How long a stop waits for running requests.
constexpr auto kStopGrace = std::chrono::seconds(2);

bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// Request targets and addresses are written to the log with control and non-ASCII bytes escaped,
// so a request cannot forge log lines.
std::string Printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

std::string ClientAddress(MHD_Connection* connection) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "-";
  char host[INET6_ADDRSTRLEN] = "-";
  int port = 0;
  if (info->client_addr->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(info->client_addr);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
  } else if (info->client_addr->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(info->client_addr);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    port = ntohs(a->sin6_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

void AccessLog(MHD_Connection* connection, const VersionServer::Exchange& exchange) {
  static std::mutex mutex;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  const std::string client = ClientAddress(connection);
  std::lock_guard lock(mutex);
  std::fprintf(stdout, "%s %s \"%s %s %s\" %d %llu\n", stamp, Printable(client).c_str(),
               Printable(exchange.method).c_str(), Printable(exchange.target).c_str(),
               Printable(exchange.version).c_str(), exchange.status,
               static_cast<unsigned long long>(exchange.bytes));
  std::fflush(stdout);
}

// Decodes %XX once; other bytes (a NUL among them) are kept as they are, so the path check sees them.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      unsigned value = 0;
      std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The path of a request target: up to "?" or "#".
std::string_view TargetPath(std::string_view target) {
  return target.substr(0, std::min(target.find('?'), target.find('#')));
}

int Queue(MHD_Connection* connection, VersionServer::Exchange& exchange, int status, MHD_Response* response,
          std::uint64_t bytes) {
  if (!response) return MHD_NO;
  exchange.status = status;
  exchange.bytes = bytes;
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  MHD_destroy_response(response);
  return queued;
}

int QueueText(MHD_Connection* connection, VersionServer::Exchange& exchange, int status, const std::string& text,
              const char* contentType) {
  MHD_Response* response =
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (response) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
  return Queue(connection, exchange, status, response, text.size());
}

int QueueJsonError(MHD_Connection* connection, VersionServer::Exchange& exchange, int status,
                   const std::string& message) {
  Json body;
  body["ok"] = false;
  body["error"] = message;
  return QueueText(connection, exchange, status, body.dump(), "application/json");
}

// A single byte range of a file of `size` bytes: "bytes=A-B", "bytes=A-" or "bytes=-N".
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};
enum class RangeRequest { None, Satisfiable, Unsatisfiable };

RangeRequest ParseRange(std::string_view header, std::uint64_t size, ByteRange& range) {
  if (!header.starts_with("bytes=")) return RangeRequest::None;
  header.remove_prefix(6);
  if (header.find(',') != std::string_view::npos) return RangeRequest::None;  // several ranges: whole file
  const size_t dash = header.find('-');
  if (dash == std::string_view::npos) return RangeRequest::None;
  const auto number = [](std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
  };
  const std::string_view a = header.substr(0, dash);
  const std::string_view b = header.substr(dash + 1);
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  if (a.empty()) {  // the last N bytes
    if (!number(b, y)) return RangeRequest::None;
    if (y == 0 || size == 0) return RangeRequest::Unsatisfiable;
    range.first = y >= size ? 0 : size - y;
    range.last = size - 1;
    return RangeRequest::Satisfiable;
  }
  if (!number(a, x)) return RangeRequest::None;
  if (b.empty()) {
    y = size == 0 ? 0 : size - 1;
  } else if (!number(b, y) || y < x) {
    return RangeRequest::None;
  }
  if (x >= size) return RangeRequest::Unsatisfiable;
  range.first = x;
  range.last = std::min(y, size - 1);
  return RangeRequest::Satisfiable;
}

}  // namespace

// The HTTP daemon's entry points; they find the server through their closure argument.
struct DaemonCallbacks {
  // Called with the request target as sent, before anything else of the request: its result
  // becomes the request's exchange state.
  static void* Begin(void*, const char* uri, MHD_Connection*) {
    auto* exchange = new VersionServer::Exchange;
    exchange->target = uri ? uri : "";
    return exchange;
  }

  // Paths are decoded by the server itself (once, NULs kept), not by the daemon.
  static size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

  static MHD_Result Handle(void* cls, MHD_Connection* connection, const char*, const char* method,
                           const char* version, const char* upload, size_t* uploadSize, void** state) {
    auto* server = static_cast<VersionServer*>(cls);
    auto* exchange = static_cast<VersionServer::Exchange*>(*state);
    if (!exchange) return MHD_NO;
    if (!exchange->started) {
      exchange->started = true;
      exchange->method = method ? method : "";
      exchange->version = version ? version : "";
      // A POST's body arrives in the calls that follow.
      if (exchange->method == MHD_HTTP_METHOD_POST) return MHD_YES;
    }
    if (*uploadSize != 0) {
      if (exchange->body.size() + *uploadSize > kMaxRequestBody)
        exchange->bodyTooLarge = true;
      else
        exchange->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (exchange->status != 0) return MHD_YES;
    return server->Answer(connection, *exchange) == MHD_YES ? MHD_YES : MHD_NO;
  }

  static void Completed(void*, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    auto* exchange = static_cast<VersionServer::Exchange*>(*state);
    if (!exchange) return;
    if (exchange->status != 0) AccessLog(connection, *exchange);
    delete exchange;
    *state = nullptr;
  }
};

VersionServer::VersionServer(ServerOptions options) : options_(std::move(options)) {}

VersionServer::~VersionServer() {
  if (daemon_) MHD_stop_daemon(daemon_);
  else if (listenFd_ >= 0) ::close(listenFd_);
}

bool VersionServer::Bind(std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options_.cdn, ec)) {
    error = "the CDN folder " + options_.cdn.string() + " does not exist (publish content into it first)";
    return false;
  }
  answers_[std::string(content_format::ReleaseChannel::Default)] =
      std::make_unique<EndpointAnswers>(options_.cdn / EndpointAnswers::kFileName);
  if (options_.serveStatic) files_ = std::make_unique<StaticFiles>(options_.cdn);

  const bool tls = !options_.tlsCert.empty();
  if (tls) {
    const auto cert = nuvo::Files::ReadAllText(options_.tlsCert);
    const auto key = nuvo::Files::ReadAllText(options_.tlsKey);
    if (!cert || !key) {
      error = "cannot read " + (cert ? options_.tlsKey : options_.tlsCert).string();
      return false;
    }
    tlsCert_ = *cert;
    tlsKey_ = *key;
  }

  // The listening socket is made here: SO_REUSEADDR only (SO_REUSEPORT would let a second server
  // share, and silently split, a port that is already taken instead of failing to start).
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string portText = std::to_string(options_.port);
  const std::string cannot = "cannot listen on " + options_.host + ":" + portText +
                             " (address in use, or not an address of this machine?)";
  if (::getaddrinfo(options_.host.c_str(), portText.c_str(), &hints, &found) != 0 || !found) {
    error = cannot;
    return false;
  }
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
      listenFd_ = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listenFd_ < 0) {
    error = cannot;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC;
  if (tls) flags |= MHD_USE_TLS;
  MHD_OptionItem tlsOptions[] = {
      {MHD_OPTION_HTTPS_MEM_KEY, 0, tls ? const_cast<char*>(tlsKey_.c_str()) : nullptr},
      {MHD_OPTION_HTTPS_MEM_CERT, 0, tls ? const_cast<char*>(tlsCert_.c_str()) : nullptr},
      {MHD_OPTION_END, 0, nullptr},
  };
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &DaemonCallbacks::Handle, this,                          //
      MHD_OPTION_LISTEN_SOCKET, listenFd_,                                                 //
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(options_.workerThreads),          //
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options_.idleTimeoutSeconds),   //
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options_.maxPerClient),    //
      MHD_OPTION_URI_LOG_CALLBACK, &DaemonCallbacks::Begin, this,                          //
      MHD_OPTION_UNESCAPE_CALLBACK, &DaemonCallbacks::KeepEscapes, this,                   //
      MHD_OPTION_NOTIFY_COMPLETED, &DaemonCallbacks::Completed, this,                      //
      MHD_OPTION_ARRAY, tls ? tlsOptions : tlsOptions + 2,                                 //
      MHD_OPTION_END);
  if (!daemon_) {
    error = tls ? "the TLS certificate " + options_.tlsCert.string() + " or key " + options_.tlsKey.string() +
                      " is not usable (PEM files of a matching pair expected)"
                : "cannot serve on " + options_.host + ":" + portText;
    return false;
  }
  if (!IsLoopback(options_.host))
    std::fprintf(stderr, "holdfasts-server: listening on %s, reachable from other machines\n", options_.host.c_str());
  if (!files_) WarnWhenAnswersPointHere();
  return true;
}

void VersionServer::WarnWhenAnswersPointHere() const {
  const auto text = nuvo::Files::ReadAllText(options_.cdn / EndpointAnswers::kFileName);
  if (!text) return;
  std::map<std::string, PlatformAnswer> answers;
  try {
    answers = EndpointAnswers::Parse(*text);
  } catch (const std::exception&) {
    return;  // reported when the first request reads it
  }
  const std::string own = BaseUrl();
  for (const auto& [platform, answer] : answers) {
    if (!answer.url.empty() && answer.url != own) continue;
    std::fprintf(stderr,
                 "holdfasts-server: warning: the endpoint hands out %s as the CDN address for %s, but --static is "
                 "off, so the files are not served there; add --static, or publish with the CDN's address "
                 "(holdfasts-content publish --url)\n",
                 answer.url.empty() ? "an empty address" : own.c_str(), platform.c_str());
  }
}

std::string VersionServer::BaseUrl() const {
  const std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  return std::string(options_.tlsCert.empty() ? "http" : "https") + "://" + host + ":" + std::to_string(port_);
}

std::string VersionServer::OwnBase(const std::string& hostHeader) const {
  const bool wildcard = options_.host == "0.0.0.0" || options_.host == "::";
  if (!wildcard) return BaseUrl();
  // Listening on every address: the client's Host header says which one it used.
  bool plain = !hostHeader.empty();
  for (const char c : hostHeader)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
      plain = false;
  const std::string scheme = options_.tlsCert.empty() ? "http" : "https";
  return plain ? scheme + "://" + hostHeader : scheme + "://127.0.0.1:" + std::to_string(port_);
}

EndpointAnswers* VersionServer::AnswersOf(const std::string& channel) {
  std::lock_guard lock(channelsMutex_);
  if (const auto it = answers_.find(channel); it != answers_.end()) return it->second.get();
  const std::filesystem::path stateFile = options_.cdn / content_format::ReleaseChannel::StateFile(channel);
  std::error_code ec;
  if (!std::filesystem::is_directory(stateFile.parent_path(), ec)) return nullptr;
  return (answers_[channel] = std::make_unique<EndpointAnswers>(stateFile)).get();
}

int VersionServer::Answer(MHD_Connection* connection, Exchange& exchange) {
  const std::string path = PercentDecode(TargetPath(exchange.target));
  if (const auto channel = content_format::ReleaseChannel::OfEndpointPath(path)) {
    if (exchange.method == MHD_HTTP_METHOD_POST) return AnswerEndpoint(connection, exchange, *channel);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  if (files_ && (exchange.method == MHD_HTTP_METHOD_GET || exchange.method == MHD_HTTP_METHOD_HEAD))
    return AnswerFile(connection, exchange);
  return QueueText(connection, exchange, 404, "not found\n", "text/plain");
}

int VersionServer::AnswerEndpoint(MHD_Connection* connection, Exchange& exchange, const std::string& channel) {
  if (exchange.bodyTooLarge)
    return QueueJsonError(connection, exchange, 413, "the request body is larger than 64 KiB");
  std::string error;
  const std::optional<content_format::VersionRequest> request = content_format::VersionRequest::Parse(exchange.body, error);
  if (!request) return QueueJsonError(connection, exchange, 400, error);
  const std::string& platform = request->args.platform;

  EndpointAnswers* answers = AnswersOf(channel);
  if (!answers) return QueueJsonError(connection, exchange, 404, "unknown channel \"" + channel + "\"");
  const auto found = answers->Find(platform);
  const std::string onChannel = channel == content_format::ReleaseChannel::Default ? "" : " on channel " + channel;
  switch (found.status) {
    case EndpointAnswers::Status::NotPublished:
      return QueueJsonError(connection, exchange, 503,
                            "nothing is published" + onChannel + " yet: run holdfasts-content publish into the CDN folder");
    case EndpointAnswers::Status::Unreadable:
      return QueueJsonError(connection, exchange, 500, "the published state cannot be read: " + found.error);
    case EndpointAnswers::Status::UnknownPlatform:
      return QueueJsonError(connection, exchange, 400, "unknown platform \"" + platform + "\"");
    case EndpointAnswers::Status::Found:
      break;
  }
  const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
  content_format::VersionAnswer answer = found.answer;
  answer.ok = true;
  if (answer.url.empty() && files_) answer.url = OwnBase(host ? host : "");
  return QueueText(connection, exchange, 200, answer.ToJson(), "application/json");
}

int VersionServer::AnswerFile(MHD_Connection* connection, Exchange& exchange) {
  const auto resolved = files_->Resolve(PercentDecode(TargetPath(exchange.target)));
  if (resolved.result == StaticFiles::Result::Forbidden)
    return QueueText(connection, exchange, 400, "bad path\n", "text/plain");
  const int fd = resolved.result == StaticFiles::Result::Found ? ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  ByteRange range;
  const char* rangeHeader = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
  const RangeRequest kind = rangeHeader ? ParseRange(rangeHeader, size, range) : RangeRequest::None;
  if (kind == RangeRequest::Unsatisfiable) {
    ::close(fd);
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, ("bytes */" + std::to_string(size)).c_str());
    return Queue(connection, exchange, 416, response, 0);
  }
  const std::uint64_t first = kind == RangeRequest::Satisfiable ? range.first : 0;
  const std::uint64_t length = kind == RangeRequest::Satisfiable ? range.last - range.first + 1 : size;
  // The daemon sends the file from its descriptor (and closes it): a large file never sits in memory.
  MHD_Response* response = MHD_create_response_from_fd_at_offset64(length, fd, first);
  if (!response) {
    ::close(fd);
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, StaticFiles::ContentType(resolved.file));
  MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
  if (kind == RangeRequest::Satisfiable) {
    const std::string contentRange = "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                     std::to_string(size);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRange.c_str());
  }
  return Queue(connection, exchange, kind == RangeRequest::Satisfiable ? 206 : 200, response, length);
}

bool VersionServer::Run() {
  if (!daemon_) return false;
  {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopRequested_; });
  }
  // Stop accepting, let the running requests finish, then close everything.
  const MHD_socket listening = MHD_quiesce_daemon(daemon_);
  if (listening != MHD_INVALID_SOCKET) ::close(listening);
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if (!info || info->num_connections == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  MHD_Daemon* daemon = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::swap(daemon, daemon_);
  }
  MHD_stop_daemon(daemon);
  return true;
}

void VersionServer::Stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  stopped_.notify_all();
}

bool VersionServer::IsRunning() const {
  std::lock_guard lock(mutex_);
  return daemon_ != nullptr && !stopRequested_;
}

}  // namespace holdfasts::server

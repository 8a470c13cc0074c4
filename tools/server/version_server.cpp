#include "tools/server/version_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <microhttpd.h>

#include "engine/io/files.h"
#include "framework/content_format/install_report.h"
#include "framework/content_format/release_channel.h"
#include "tools/server/peer_address.h"
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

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
// Content-addressed files kept open at most.
constexpr size_t kCachedFiles = 4096;
// Cached files up to this size are kept in memory too.
constexpr std::uint64_t kInMemoryFile = 64 * 1024;
// What a connection may hold of its request's header and its answer's: 16 KiB, as much as a request
// with long cookies needs (the daemon clears it before every request; its default of 32 KiB made that
// a tenth of the work of an endpoint answer).
constexpr size_t kConnectionMemory = 16 * 1024;
// Connections beyond --max-connections still accepted, to be answered 503.
constexpr int kBusyReserve = 128;
// How often the log is written out and the header deadlines are checked.
constexpr auto kHousekeeping = std::chrono::milliseconds(500);
// How long a stop waits for running requests.
constexpr auto kStopGrace = std::chrono::seconds(2);

bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// The client's address ("127.0.0.1", "::1"), and with `withPort` its port too ("127.0.0.1:40312").
std::string ClientAddress(MHD_Connection* connection, bool withPort = true) {
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return info ? PeerAddress::Text(info->client_addr, withPort) : "-";
}

// What the server keeps per connection: its place in the header deadlines, and the client's address
// and port, worked out once for all the connection's requests.
struct ConnectionContext {
  HeaderDeadlines::Connection* deadline = nullptr;
  std::string client;
};

// Queues `response` and drops this request's reference to it (a cached answer keeps its own).
int Queue(MHD_Connection* connection, VersionServer::Exchange& exchange, int status, MHD_Response* response,
          std::uint64_t bytes, bool shared = false) {
  if (!response) return MHD_NO;
  exchange.status = status;
  exchange.bytes = bytes;
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  if (!shared) MHD_destroy_response(response);
  return queued;
}

// `cacheControl`: the Cache-Control header, if any.
int QueueText(MHD_Connection* connection, VersionServer::Exchange& exchange, int status, const std::string& text,
              const char* contentType, const char* cacheControl = nullptr) {
  MHD_Response* response =
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (response) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (cacheControl) MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
  }
  return Queue(connection, exchange, status, response, text.size());
}

// The channel of a report's path: "" for "/service/report", the name for "/<channel>/service/report";
// none for other paths.
std::optional<std::string> ReportChannel(std::string_view path) {
  const std::string_view suffix = content_format::InstallReport::Path;
  if (path == suffix) return std::string();
  if (!path.starts_with('/') || !path.ends_with(suffix)) return std::nullopt;
  const std::string_view channel = path.substr(1, path.size() - 1 - suffix.size());
  if (!content_format::ReleaseChannel::IsValidName(channel)) return std::nullopt;
  return channel == content_format::ReleaseChannel::Default ? std::string() : std::string(channel);
}

// The endpoint's answers change with every publish: no cache may keep them.
constexpr const char* kNoStore = "no-store";
// A content-addressed file never changes.
constexpr const char* kImmutable = "public, max-age=31536000, immutable";

// The endpoint's answer for `text` of the state reading `reading`, made once per worker thread and
// then queued again and again (making an answer with its headers cost as much as the rest of the
// request). A thread keeps a few; a new reading's answers push out the oldest.
MHD_Response* KeptAnswer(std::uint64_t reading, const std::string& text) {
  struct Kept {
    std::uint64_t reading = 0;
    const std::string* text = nullptr;
    MHD_Response* response = nullptr;
  };
  struct Answers {
    std::array<Kept, 8> kept{};
    size_t next = 0;
    ~Answers() {
      for (const Kept& k : kept)
        if (k.response) MHD_destroy_response(k.response);
    }
  };
  thread_local Answers answers;
  for (const Kept& k : answers.kept)
    if (k.response && k.reading == reading && k.text == &text) return k.response;
  MHD_Response* response =
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return nullptr;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, kNoStore);
  Kept& slot = answers.kept[answers.next];
  answers.next = (answers.next + 1) % answers.kept.size();
  // Still queued on a connection, an answer pushed out lives until it is sent.
  if (slot.response) MHD_destroy_response(slot.response);
  slot = {reading, &text, response};
  return response;
}

int QueueJsonError(MHD_Connection* connection, VersionServer::Exchange& exchange, int status,
                   const std::string& message) {
  Json body;
  body["ok"] = false;
  body["error"] = message;
  return QueueText(connection, exchange, status, body.dump(), "application/json", kNoStore);
}

// Refused for --max-connections: the client is told when to try again, and the connection closes.
int QueueBusy(MHD_Connection* connection, VersionServer::Exchange& exchange) {
  const std::string text = "the server is busy; try again in a second\n";
  MHD_Response* response =
      MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (response) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "1");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  }
  return Queue(connection, exchange, 503, response, text.size());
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
      if (auto* context = Context(connection); context && context->deadline)
        server->deadlines_.HeaderComplete(*context->deadline);
      if (server->deadlines_.OpenConnections() > static_cast<size_t>(server->options_.maxConnections))
        return QueueBusy(connection, *exchange) == MHD_YES ? MHD_YES : MHD_NO;
      // Answered in the next call, once the body (if any) has arrived: an answer queued before that
      // would make the daemon close the connection instead of keeping it for the next request.
      return MHD_YES;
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

  static void Completed(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    auto* server = static_cast<VersionServer*>(cls);
    auto* exchange = static_cast<VersionServer::Exchange*>(*state);
    if (!exchange) return;
    ConnectionContext* context = Context(connection);
    if (exchange->status != 0)
      server->log_.Write(AccessLog::Entry(context ? std::string_view(context->client) : "-", exchange->method,
                                          exchange->target, exchange->version, exchange->status, exchange->bytes));
    if (context && context->deadline) server->deadlines_.AnswerDone(*context->deadline);
    delete exchange;
    *state = nullptr;
  }

  // Every connection is known to the header deadlines from its start to its close.
  static void Connections(void* cls, MHD_Connection* connection, void** socketContext,
                          MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<VersionServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      auto* context = new ConnectionContext;
      context->deadline = info ? server->deadlines_.Opened(info->connect_fd) : nullptr;
      context->client = ClientAddress(connection);
      *socketContext = context;
    } else if (*socketContext) {
      auto* context = static_cast<ConnectionContext*>(*socketContext);
      if (context->deadline) server->deadlines_.Closed(context->deadline);
      delete context;
      *socketContext = nullptr;
    }
  }

  static ConnectionContext* Context(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionContext*>(info->socket_context) : nullptr;
  }
};

VersionServer::VersionServer(ServerOptions options)
    : options_(std::move(options)),
      log_(stdout),
      deadlines_(std::chrono::seconds(options_.headerTimeoutSeconds), std::chrono::seconds(options_.idleTimeoutSeconds)) {}

VersionServer::~VersionServer() {
  acceptor_.reset();
  lane_.reset();
  if (daemon_) MHD_stop_daemon(daemon_);
  if (listenFd_ >= 0) ::close(listenFd_);
  files_.reset();
}

void VersionServer::RaiseOpenFileLimit() const {
  // Each connection and each cached file takes a descriptor; the usual soft limit (1,024) is far below
  // what --max-connections allows, so it is raised as far as the hard limit lets.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(options_.maxConnections) + kBusyReserve + kCachedFiles + 64;
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur < wanted)
    std::fprintf(stderr,
                 "holdfasts-server: warning: the open-files limit (%llu) is below what --max-connections %d needs; "
                 "raise it (ulimit -n) or lower --max-connections\n",
                 static_cast<unsigned long long>(limit.rlim_cur), options_.maxConnections);
}

bool VersionServer::Bind(std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options_.cdn, ec)) {
    error = "the CDN folder " + options_.cdn.string() + " does not exist (publish content into it first)";
    return false;
  }
  defaultAnswers_ = (answers_[std::string(content_format::ReleaseChannel::Default)] =
                         std::make_unique<EndpointAnswers>(options_.cdn / EndpointAnswers::kFileName))
                        .get();
  reports_ = std::make_unique<InstallReports>(options_.cdn);
  if (options_.dashboard) {
    dashboard_ = std::make_unique<DashboardSite>(
        options_.cdn, DashboardAccess(options_.dashboardToken, IsLoopback(options_.host)), !options_.tlsCert.empty());
    if (!IsLoopback(options_.host) && options_.dashboardToken.empty())
      std::fprintf(stderr, "holdfasts-server: the release page answers 401 on %s: it needs --dashboard-token off "
                           "loopback\n", options_.host.c_str());
  }
  if (options_.serveStatic) {
    try {
      files_ = std::make_unique<StaticFiles>(options_.cdn);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    cache_ = std::make_unique<FileCache>(kCachedFiles);
  }
  RaiseOpenFileLimit();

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

  // The daemon does not accept by itself: the acceptor hands it each connection, and the daemon gives
  // them to its workers in turn (by descriptor number), so a burst of connections is spread evenly.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_NO_LISTEN_SOCKET;
  if (tls) flags |= MHD_USE_TLS;
  MHD_OptionItem tlsOptions[] = {
      {MHD_OPTION_HTTPS_MEM_KEY, 0, tls ? const_cast<char*>(tlsKey_.c_str()) : nullptr},
      {MHD_OPTION_HTTPS_MEM_CERT, 0, tls ? const_cast<char*>(tlsCert_.c_str()) : nullptr},
      {MHD_OPTION_END, 0, nullptr},
  };
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &DaemonCallbacks::Handle, this,                          //
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(options_.workerThreads),          //
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,                              //
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(options_.idleTimeoutSeconds),   //
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(options_.maxPerClient),    //
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(options_.maxConnections + kBusyReserve),  //
      MHD_OPTION_NOTIFY_CONNECTION, &DaemonCallbacks::Connections, this,                   //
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
  // The daemon closes a connection itself when it cannot take it.
  const auto toDaemon = [this](int fd, const sockaddr* address, socklen_t length) {
    MHD_add_connection(daemon_, fd, address, length);
  };
  if (files_ && !tls && options_.maxPerClient == 0) {
    try {
      const auto cached = [this](const std::string& path) -> std::optional<FileCache::Entry> {
        const OpenedFile file = OpenFile(path);
        if (file.uncached) FileCache::Destroy(*file.uncached);
        if (file.fd >= 0) ::close(file.fd);
        return file.cached;
      };
      lane_ = std::make_unique<FileLane>(options_.workerThreads, cached, log_, deadlines_,
                                         static_cast<size_t>(options_.maxConnections),
                                         std::chrono::seconds(options_.idleTimeoutSeconds), toDaemon);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "holdfasts-server: warning: %s; every file is answered the slower way\n", e.what());
    }
  }
  acceptor_ = std::make_unique<ConnectionAcceptor>(listenFd_, [this, toDaemon](int fd, const sockaddr* address, socklen_t length) {
    if (lane_) lane_->Take(fd, address, length);
    else toDaemon(fd, address, length);
  });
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
  if (channel == content_format::ReleaseChannel::Default) return defaultAnswers_;
  {
    std::shared_lock lock(channelsMutex_);
    if (const auto it = answers_.find(channel); it != answers_.end()) return it->second.get();
  }
  std::lock_guard lock(channelsMutex_);
  if (const auto it = answers_.find(channel); it != answers_.end()) return it->second.get();
  const std::filesystem::path stateFile = options_.cdn / content_format::ReleaseChannel::StateFile(channel);
  std::error_code ec;
  if (!std::filesystem::is_directory(stateFile.parent_path(), ec)) return nullptr;
  return (answers_[channel] = std::make_unique<EndpointAnswers>(stateFile)).get();
}

int VersionServer::Answer(MHD_Connection* connection, Exchange& exchange) {
  const std::string path = StaticFiles::PathOfTarget(exchange.target);
  if (const auto channel = content_format::ReleaseChannel::OfEndpointPath(path)) {
    if (exchange.method == MHD_HTTP_METHOD_POST) return AnswerEndpoint(connection, exchange, *channel);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  if (const auto channel = ReportChannel(path)) {
    if (exchange.method == MHD_HTTP_METHOD_POST) return AnswerReport(connection, exchange, *channel);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  // After the channels' paths, so that a channel may be called "dashboard".
  if (DashboardSite::Owns(path)) {
    const std::string target = std::exchange(exchange.target, DashboardAccess::LoggedTarget(exchange.target));
    if (dashboard_) return AnswerDashboard(connection, exchange, path, target);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  if (files_ && (exchange.method == MHD_HTTP_METHOD_GET || exchange.method == MHD_HTTP_METHOD_HEAD))
    return AnswerFile(connection, exchange);
  return QueueText(connection, exchange, 404, "not found\n", "text/plain");
}

int VersionServer::AnswerDashboard(MHD_Connection* connection, Exchange& exchange, const std::string& path,
                                   const std::string& target) {
  const auto header = [connection](const char* name) -> std::string_view {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
  };
  const size_t query = target.find('?');
  const DashboardSite::Answer answer = dashboard_->Serve(
      {exchange.method, path, query == std::string::npos ? std::string_view() : std::string_view(target).substr(query + 1),
       header(MHD_HTTP_HEADER_AUTHORIZATION), header(MHD_HTTP_HEADER_COOKIE)},
      std::time(nullptr));
  MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                           MHD_RESPMEM_MUST_COPY);
  if (response) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  return Queue(connection, exchange, answer.status, response, answer.body.size());
}

int VersionServer::AnswerReport(MHD_Connection* connection, Exchange& exchange, const std::string& channel) {
  if (exchange.bodyTooLarge) return QueueJsonError(connection, exchange, 413, "a report is at most 64 KiB");
  std::string error;
  // The cap is per address: a client's connections (each with a port of its own) share it.
  switch (reports_->Accept(ClientAddress(connection, false), channel, exchange.body, error)) {
    case InstallReports::Result::Stored:
      return QueueText(connection, exchange, 204, "", "text/plain", kNoStore);
    case InstallReports::Result::Invalid:
      return QueueJsonError(connection, exchange, 400, error);
    case InstallReports::Result::TooMany:
      return QueueJsonError(connection, exchange, 429, "too many reports from this address; they are a start's, not a stream");
    case InstallReports::Result::Failed:
      std::fprintf(stderr, "holdfasts-server: %s\n", error.c_str());
      return QueueJsonError(connection, exchange, 500, "the report could not be kept");
  }
  return QueueJsonError(connection, exchange, 500, "the report could not be kept");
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
  const auto found = answers->Find(platform, request->args.install);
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
  if (!found.answer->url.empty() || !files_)
    return Queue(connection, exchange, 200, KeptAnswer(found.reading, *found.json), found.json->size(), true);
  // No CDN address published and the files served here: this server's own address.
  const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
  content_format::VersionAnswer answer = *found.answer;
  answer.ok = true;
  answer.url = OwnBase(host ? host : "");
  return QueueText(connection, exchange, 200, answer.ToJson(), "application/json", kNoStore);
}

// The file answer's headers; the body is `length` bytes of the descriptor from `offset`.
void AddFileHeaders(MHD_Response* response, const std::string& path) {
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, StaticFiles::ContentType(path));
  MHD_add_response_header(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
  if (StaticFiles::IsContentAddressed(path)) MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, kImmutable);
}

MHD_Response* FileResponse(int fd, std::uint64_t offset, std::uint64_t length, const std::string& path) {
  MHD_Response* response = MHD_create_response_from_fd_at_offset64(length, fd, static_cast<int64_t>(offset));
  if (response) AddFileHeaders(response, path);
  return response;
}

// A cached small file's answer for this worker thread: the cache's bytes and the same headers in an
// answer of the thread's own, made on its first request (one answer shared by every worker made them
// queue for its lock twice a request). The cache outlives the workers, so its bytes do too.
MHD_Response* ThreadAnswer(const FileCache::Entry& entry, const std::string& path) {
  struct Answers {
    std::unordered_map<const void*, MHD_Response*> byBytes;
    ~Answers() {
      for (const auto& [bytes, response] : byBytes)
        if (response) MHD_destroy_response(response);
    }
  };
  thread_local Answers answers;
  auto [it, added] = answers.byBytes.try_emplace(entry.bytes, nullptr);
  if (added) {
    it->second = MHD_create_response_from_buffer(entry.size, const_cast<void*>(entry.bytes), MHD_RESPMEM_PERSISTENT);
    if (it->second) AddFileHeaders(it->second, path);
  }
  return it->second ? it->second : entry.response;
}

VersionServer::OpenedFile VersionServer::OpenFile(const std::string& path) {
  OpenedFile out;
  const bool cacheable = StaticFiles::IsContentAddressed(path);
  if (cacheable) {
    if ((out.cached = cache_->Find(path))) {
      out.result = StaticFiles::Result::Found;
      out.size = out.cached->size;
      return out;
    }
  }
  const StaticFiles::Opened opened = files_->Open(path);
  out.result = opened.result;
  out.size = opened.size;
  if (opened.result != StaticFiles::Result::Found || !cacheable) {
    out.fd = opened.fd;
    return out;
  }
  FileCache::Entry entry{nullptr, opened.fd, opened.size, false};
  if (opened.size <= kInMemoryFile) {
    // A small file goes out with its headers in one write, which sendfile after the headers cannot do.
    void* bytes = std::malloc(std::max<std::uint64_t>(opened.size, 1));
    if (bytes && ::pread(opened.fd, bytes, opened.size, 0) == static_cast<ssize_t>(opened.size)) {
      entry.response = MHD_create_response_from_buffer_with_free_callback(opened.size, bytes, &std::free);
      entry.inMemory = entry.response != nullptr;
      entry.bytes = bytes;
    }
    if (entry.response) AddFileHeaders(entry.response, path);
    else std::free(bytes);
  } else {
    // The whole-file answer owns the descriptor from here on.
    entry.response = FileResponse(opened.fd, 0, opened.size, path);
  }
  if (!entry.response) {
    ::close(opened.fd);
    out.result = StaticFiles::Result::NotFound;
    return out;
  }
  if ((out.cached = cache_->Add(path, entry))) return out;
  // The cache is full: this request's answer alone.
  out.uncached = entry;
  return out;
}

int VersionServer::AnswerFile(MHD_Connection* connection, Exchange& exchange) {
  const std::string path = StaticFiles::PathOfTarget(exchange.target);
  OpenedFile file = OpenFile(path);
  if (file.result == StaticFiles::Result::Forbidden)
    return QueueText(connection, exchange, 400, "bad path\n", "text/plain");
  if (file.result != StaticFiles::Result::Found) return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  MHD_Response* whole = file.cached ? file.cached->response : file.uncached ? file.uncached->response : nullptr;
  ByteRange range;
  const char* rangeHeader = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
  const RangeRequest kind = rangeHeader ? ParseRange(rangeHeader, file.size, range) : RangeRequest::None;
  if (kind == RangeRequest::None) {
    if (file.cached && file.cached->inMemory)
      return Queue(connection, exchange, 200, ThreadAnswer(*file.cached, path), file.size, true);
    if (file.cached) return Queue(connection, exchange, 200, whole, file.size, true);
    if (file.uncached) {
      // The daemon keeps its own reference while it sends.
      const int queued = Queue(connection, exchange, 200, whole, file.size, true);
      FileCache::Destroy(*file.uncached);
      return queued;
    }
    return Queue(connection, exchange, 200, FileResponse(file.fd, 0, file.size, path), file.size);
  }
  // A part of the file: from its own descriptor (a copy of the cached one).
  int fd = file.fd;
  if (file.cached) fd = ::fcntl(file.cached->fd, F_DUPFD_CLOEXEC, 0);
  if (file.uncached) {
    fd = ::fcntl(file.uncached->fd, F_DUPFD_CLOEXEC, 0);
    FileCache::Destroy(*file.uncached);
  }
  if (kind == RangeRequest::Unsatisfiable) {
    if (fd >= 0) ::close(fd);
    MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (response)
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, ("bytes */" + std::to_string(file.size)).c_str());
    return Queue(connection, exchange, 416, response, 0);
  }
  const std::uint64_t length = range.last - range.first + 1;
  MHD_Response* response = fd >= 0 ? FileResponse(fd, range.first, length, path) : nullptr;
  if (!response) {
    if (fd >= 0) ::close(fd);
    return QueueText(connection, exchange, 404, "not found\n", "text/plain");
  }
  const std::string contentRange =
      "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(file.size);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRange.c_str());
  return Queue(connection, exchange, 206, response, length);
}

bool VersionServer::Run() {
  if (!daemon_) return false;
  // This thread keeps house while the workers serve: the access log is written out and connections
  // past their header deadline are closed, twice a second.
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (stopped_.wait_for(lock, kHousekeeping, [this] { return stopRequested_; })) break;
    }
    log_.Flush();
    deadlines_.CloseOverdue(HeaderDeadlines::Clock::now());
  }
  // Stop accepting, let the running requests finish, then close everything.
  acceptor_->Stop();
  ::close(std::exchange(listenFd_, -1));
  // Kept-alive connections waiting for a next request end now; those in a request get the grace time.
  deadlines_.CloseWaiting();
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    if ((!info || info->num_connections == 0) && (!lane_ || lane_->Connections() == 0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The lane hands connections to the daemon, so it ends first.
  if (lane_) lane_->Stop();
  MHD_Daemon* daemon = nullptr;
  {
    std::lock_guard lock(mutex_);
    std::swap(daemon, daemon_);
  }
  MHD_stop_daemon(daemon);
  log_.Flush();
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

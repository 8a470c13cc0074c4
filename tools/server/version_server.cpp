#include "tools/server/version_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace holdfasts::server {
namespace {

using Json = nlohmann::ordered_json;

// Idle kept-alive connections close after this long; it also bounds how long a stop waits for them.
constexpr time_t kKeepAliveSeconds = 2;
constexpr size_t kWorkerThreads = 32;
// The endpoint's request is a small JSON object.
constexpr size_t kMaxRequestBody = 64 * 1024;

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

void AccessLog(const httplib::Request& req, const httplib::Response& res) {
  static std::mutex mutex;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  const size_t bytes = res.content_length_ > 0 ? res.content_length_ : res.body.size();
  std::lock_guard lock(mutex);
  std::fprintf(stdout, "%s %s:%d \"%s %s %s\" %d %zu\n", stamp, Printable(req.remote_addr).c_str(), req.remote_port,
               Printable(req.method).c_str(), Printable(req.target).c_str(), Printable(req.version).c_str(),
               res.status, bytes);
  std::fflush(stdout);
}

void JsonError(httplib::Response& res, int status, const std::string& message) {
  Json body;
  body["ok"] = false;
  body["error"] = message;
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

VersionServer::VersionServer(ServerOptions options) : options_(std::move(options)) {}

VersionServer::~VersionServer() = default;

bool VersionServer::Bind(std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options_.cdn, ec)) {
    error = "the CDN folder " + options_.cdn.string() + " does not exist (publish content into it first)";
    return false;
  }
  answers_ = std::make_unique<EndpointAnswers>(options_.cdn / EndpointAnswers::kFileName);
  if (options_.serveStatic) files_ = std::make_unique<StaticFiles>(options_.cdn);

  if (!options_.tlsCert.empty()) {
    for (const auto& file : {options_.tlsCert, options_.tlsKey}) {
      if (!std::filesystem::is_regular_file(file, ec)) {
        error = "cannot read " + file.string();
        return false;
      }
    }
    server_ = std::make_unique<httplib::SSLServer>(options_.tlsCert.c_str(), options_.tlsKey.c_str());
    if (!server_->is_valid()) {
      error = "the TLS certificate " + options_.tlsCert.string() + " or key " + options_.tlsKey.string() +
              " is not usable (PEM files of a matching pair expected)";
      return false;
    }
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server_->set_tcp_nodelay(true);
  // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would let a second server share
  // (and silently split) a port that is already taken instead of failing to start.
  server_->set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_->set_keep_alive_max_count(100000);
  server_->set_keep_alive_timeout(kKeepAliveSeconds);
  server_->set_payload_max_length(kMaxRequestBody);
  server_->set_logger(AccessLog);
  SetUpRoutes();

  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
  } else if (server_->bind_to_port(options_.host, options_.port)) {
    port_ = options_.port;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
            " (address in use, or not an address of this machine?)";
    return false;
  }
  if (!IsLoopback(options_.host))
    std::fprintf(stderr, "holdfasts-server: listening on %s, reachable from other machines\n", options_.host.c_str());
  return true;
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

void VersionServer::SetUpRoutes() {
  server_->Post(kEndpointPath, [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
      return JsonError(res, 400, "the request body is not a JSON object");
    const auto cmd = body.find("cmd");
    if (cmd == body.end() || !cmd->is_string() || *cmd != "version")
      return JsonError(res, 400, "\"cmd\" must be \"version\"");
    const auto args = body.find("args");
    if (args == body.end() || !args->is_object()) return JsonError(res, 400, "\"args\" must be an object");
    const auto platform = args->find("platform");
    if (platform == args->end() || !platform->is_string() || platform->get<std::string>().empty())
      return JsonError(res, 400, "\"args.platform\" must be a platform name such as \"android\"");

    const auto found = answers_->Find(platform->get<std::string>());
    switch (found.status) {
      case EndpointAnswers::Status::NotPublished:
        return JsonError(res, 503, "nothing is published yet: run holdfasts-content publish into the CDN folder");
      case EndpointAnswers::Status::Unreadable:
        return JsonError(res, 500, "the published state cannot be read: " + found.error);
      case EndpointAnswers::Status::UnknownPlatform:
        return JsonError(res, 400, "unknown platform \"" + platform->get<std::string>() + "\"");
      case EndpointAnswers::Status::Found:
        break;
    }
    Json answer;
    answer["ok"] = true;
    answer["version"] = found.answer.version;
    answer["url"] = found.answer.url.empty() && files_ ? OwnBase(req.get_header_value("Host")) : found.answer.url;
    answer["minimumVer"] = found.answer.minimumVer;
    answer["permissionsVer"] = found.answer.permissionsVer;
    res.set_content(answer.dump(), "application/json");
  });

  if (!files_) return;
  server_->Get(R"(/[\s\S]*)", [this](const httplib::Request& req, httplib::Response& res) {
    const auto resolved = files_->Resolve(req.path);
    if (resolved.result == StaticFiles::Result::Forbidden) {
      res.status = 400;
      res.set_content("bad path\n", "text/plain");
      return;
    }
    if (resolved.result == StaticFiles::Result::NotFound) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    const int fd = ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    // Streamed in pieces: a large file never sits in memory whole.
    res.set_content_provider(
        static_cast<size_t>(st.st_size), StaticFiles::ContentType(resolved.file),
        [fd](size_t offset, size_t length, httplib::DataSink& sink) {
          char buffer[64 * 1024];
          const size_t want = std::min(length, sizeof buffer);
          const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(offset));
          if (n <= 0) return false;
          return sink.write(buffer, static_cast<size_t>(n));
        },
        [fd](bool) { ::close(fd); });
  });
}

bool VersionServer::Run() { return server_->listen_after_bind(); }

void VersionServer::Stop() {
  // stop() does nothing until the accept loop runs; wait for it briefly.
  for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

bool VersionServer::IsRunning() const { return server_ && server_->is_running(); }

}  // namespace holdfasts::server

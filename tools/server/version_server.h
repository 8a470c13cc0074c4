#pragma once
// holdfasts-server's HTTP(S) server: the version endpoint, the optional static CDN, the access log.
// Event-driven (one epoll loop per worker thread), so idle or slow clients cost a socket each, never a
// worker: a legitimate request is answered however many such connections are open.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "tools/server/access_log.h"
#include "tools/server/connection_acceptor.h"
#include "tools/server/dashboard_site.h"
#include "tools/server/endpoint_answers.h"
#include "tools/server/file_cache.h"
#include "tools/server/file_lane.h"
#include "tools/server/header_deadlines.h"
#include "tools/server/install_reports.h"
#include "tools/server/server_options.h"
#include "tools/server/static_files.h"

struct MHD_Daemon;
struct MHD_Connection;
struct MHD_Response;

namespace holdfasts::server {

class VersionServer {
 public:
  explicit VersionServer(ServerOptions options);
  ~VersionServer();
  VersionServer(const VersionServer&) = delete;
  VersionServer& operator=(const VersionServer&) = delete;

  // Checks the CDN folder and TLS files, binds the address and starts accepting; false with `error`
  // set when it cannot.
  bool Bind(std::string& error);
  int Port() const { return port_; }
  // "http://HOST:PORT" or https, as clients reach the listening address.
  std::string BaseUrl() const;

  // Serves until Stop(), then lets running requests finish (at most kStopGraceSeconds); false when
  // the server was never bound.
  bool Run();
  // Safe from any thread, also before Run() got going.
  void Stop();
  bool IsRunning() const;

  // Exchange state of one request, kept by the HTTP daemon between its calls.
  struct Exchange;

 private:
  int Answer(MHD_Connection* connection, Exchange& exchange);
  int AnswerEndpoint(MHD_Connection* connection, Exchange& exchange, const std::string& channel);
  // The answers of a channel whose folder exists in the CDN tree (the default channel always); none
  // for a channel nobody published to, so made-up names cost nothing.
  EndpointAnswers* AnswersOf(const std::string& channel);
  int AnswerFile(MHD_Connection* connection, Exchange& exchange);
  // `target`: the request target as sent (the exchange's own is the logged one, its query withheld).
  int AnswerDashboard(MHD_Connection* connection, Exchange& exchange, const std::string& path, const std::string& target);
  int AnswerReport(MHD_Connection* connection, Exchange& exchange, const std::string& channel);
  // A file of the tree: its cached whole-file answer, or an open descriptor (then `fd`, or
  // `uncached` when the cache was full, is this request's to use or close).
  struct OpenedFile {
    StaticFiles::Result result = StaticFiles::Result::NotFound;
    std::optional<FileCache::Entry> cached;
    std::optional<FileCache::Entry> uncached;
    int fd = -1;
    std::uint64_t size = 0;
  };
  OpenedFile OpenFile(const std::string& path);
  void RaiseOpenFileLimit() const;
  std::string OwnBase(const std::string& hostHeader) const;
  // Says on standard error when, without --static, the published answers send clients to this server.
  void WarnWhenAnswersPointHere() const;

  friend struct DaemonCallbacks;

  ServerOptions options_;
  // Channels are added as their first request comes; every request looks its channel up.
  std::shared_mutex channelsMutex_;
  std::map<std::string, std::unique_ptr<EndpointAnswers>> answers_;  // by channel
  EndpointAnswers* defaultAnswers_ = nullptr;                         // answers_'s default channel
  std::unique_ptr<StaticFiles> files_;
  std::unique_ptr<DashboardSite> dashboard_;  // with --dashboard
  std::unique_ptr<InstallReports> reports_;
  std::unique_ptr<FileCache> cache_;
  AccessLog log_;
  HeaderDeadlines deadlines_;
  std::string tlsCert_;
  std::string tlsKey_;
  int listenFd_ = -1;
  int port_ = 0;
  MHD_Daemon* daemon_ = nullptr;
  // Answers cached files over plain HTTP; without it (TLS, no --static, a cap per client address, which
  // the daemon counts) every connection goes to the daemon.
  std::unique_ptr<FileLane> lane_;
  std::unique_ptr<ConnectionAcceptor> acceptor_;  // hands connections to the lane's loops, or the daemon's workers, in turn

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopRequested_ = false;
};

}  // namespace holdfasts::server

#pragma once
// holdfasts-server's HTTP(S) server: the version endpoint, the optional static CDN, the access log.

#include <memory>
#include <string>

#include "tools/server/endpoint_answers.h"
#include "tools/server/server_options.h"
#include "tools/server/static_files.h"

namespace httplib {
class Server;
}

namespace holdfasts::server {

class VersionServer {
 public:
  static constexpr const char* kEndpointPath = "/service/newGameVersion/getNewVersion";

  explicit VersionServer(ServerOptions options);
  ~VersionServer();

  // Checks the CDN folder and TLS files and binds the address; false with `error` set when it cannot.
  bool Bind(std::string& error);
  int Port() const { return port_; }
  // "http://HOST:PORT" or https, as clients reach the listening address.
  std::string BaseUrl() const;

  // Serves until Stop(); false when serving failed.
  bool Run();
  // Safe from any thread, also before Run() got going.
  void Stop();
  bool IsRunning() const;

 private:
  void SetUpRoutes();
  std::string OwnBase(const std::string& hostHeader) const;

  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<EndpointAnswers> answers_;
  std::unique_ptr<StaticFiles> files_;
  int port_ = 0;
};

}  // namespace holdfasts::server

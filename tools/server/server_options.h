#pragma once
// Command-line flags of holdfasts-server.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace holdfasts::server {

struct ServerOptions {
  std::filesystem::path cdn;        // --cdn: the CDN tree that `holdfasts-content publish` filled
  bool serveStatic = false;         // --static: also serve the CDN tree's files
  std::string host = "127.0.0.1";   // --listen HOST:PORT
  int port = 8080;                  //   port 0 picks a free one
  std::filesystem::path portFile;   // --port-file: where the chosen port is written
  std::filesystem::path tlsCert;    // --tls-cert / --tls-key: serve HTTPS
  std::filesystem::path tlsKey;
  int workerThreads = 4;            // --workers: threads of the event loop
  int idleTimeoutSeconds = 10;      // --idle-timeout: a connection that sends nothing this long is closed
  int headerTimeoutSeconds = 10;    // --header-timeout: a request's header must be complete within this
  int maxConnections = 10000;       // --max-connections: connections at once; more are answered 503
  int maxPerClient = 0;             // --max-per-client: connections at once from one address; 0: no cap
  bool dashboard = false;           // --dashboard: serve the release page under /dashboard/
  std::string dashboardToken;       // --dashboard-token: required of every page request ("" none)
  bool help = false;                // --help
  bool version = false;             // --version
};

struct ParsedOptions {
  std::optional<ServerOptions> options;  // none when the flags are wrong
  std::string error;                     // what was wrong, for the user
};

// Parses the arguments after the program name. Checks the flags only, not the files they name.
ParsedOptions ParseServerOptions(std::span<const std::string> args);

// The --help text.
std::string ServerUsage();

}  // namespace holdfasts::server

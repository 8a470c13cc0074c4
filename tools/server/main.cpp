// holdfasts-server: the update server's version endpoint, and optionally the CDN tree, on HTTP or HTTPS.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_conventions.h"
#include "tools/server/server_options.h"
#include "tools/server/version_server.h"

namespace {

// Written through a temporary file and a rename, so a reader never sees a half-written port.
bool WritePortFile(const std::filesystem::path& file, int port) {
  auto temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << port << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  using holdfasts::server::ParseServerOptions;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = ParseServerOptions(args);
  if (!parsed.options) return holdfasts::cli::ReportUsageError("holdfasts-server", parsed.error);
  if (parsed.options->help) {
    std::fputs(holdfasts::server::ServerUsage().c_str(), stdout);
    return 0;
  }
  if (parsed.options->version) {
    std::printf("holdfasts-server %s\n", holdfasts::cli::ToolVersion());
    return 0;
  }

  // SIGINT and SIGTERM are taken by one thread (sigwait), so every server thread starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  holdfasts::server::VersionServer server(*parsed.options);
  std::string error;
  if (!server.Bind(error)) {
    std::fprintf(stderr, "holdfasts-server: %s\n", error.c_str());
    return 1;
  }

  // Whoever waits for the port file would wait for ever: a server that cannot write it does not start.
  if (!parsed.options->portFile.empty() && !WritePortFile(parsed.options->portFile, server.Port())) {
    std::fprintf(stderr, "holdfasts-server: cannot write the port file %s (is its folder there and writable?)\n",
                 parsed.options->portFile.string().c_str());
    return 1;
  }

  std::atomic<bool> ended{false};
  std::thread stopper([&server, &ended, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (ended) return;
    std::fprintf(stderr, "holdfasts-server: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.Stop();
  });

  std::fprintf(stderr, "holdfasts-server: serving %s on %s%s\n", parsed.options->cdn.string().c_str(),
               server.BaseUrl().c_str(), parsed.options->serveStatic ? " (with the CDN files)" : "");
  const bool ok = server.Run();
  // Wakes the stopper when the server ended by itself.
  ended = true;
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::fprintf(stderr, "holdfasts-server: stopped\n");
  return ok ? 0 : 1;
}

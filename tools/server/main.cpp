// holdfasts-server: the update server's version endpoint, and optionally the CDN tree, on HTTP or HTTPS.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
  if (!parsed.options) {
    std::fprintf(stderr, "holdfasts-server: %s\nTry holdfasts-server --help.\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(holdfasts::server::ServerUsage().c_str(), stdout);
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

  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "holdfasts-server: stopping (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    server.Stop();
  });

  std::fprintf(stderr, "holdfasts-server: serving %s on %s%s\n", parsed.options->cdn.string().c_str(),
               server.BaseUrl().c_str(), parsed.options->serveStatic ? " (with the CDN files)" : "");
  std::thread portWriter;
  if (!parsed.options->portFile.empty()) {
    // Once the accept loop runs, so a waiting client can connect as soon as the file appears.
    portWriter = std::thread([&server, &parsed] {
      for (int i = 0; i < 10000 && !server.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!WritePortFile(parsed.options->portFile, server.Port()))
        std::fprintf(stderr, "holdfasts-server: cannot write the port file %s\n",
                     parsed.options->portFile.string().c_str());
    });
  }
  const bool ok = server.Run();
  if (portWriter.joinable()) portWriter.join();
  // Wakes the stopper when the server ended by itself.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::fprintf(stderr, "holdfasts-server: stopped\n");
  return ok ? 0 : 1;
}

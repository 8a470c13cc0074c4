/*
 * Writes a configuration, starts nginx as a child process and waits until its port accepts a
 * connection. Start() tries up to five ports and returns with process_ and port_ set for the one
 * that worked, so Url() is of use only after it. The configuration, logs and temporary files stay
 * in work_, which lets ErrorLog() read them even after Stop().
 */
#include "tests/support/nginx_server.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/loopback.h"

namespace holdfasts::test {
namespace {

// nginx takes a quoted string for paths with blanks; the folders here never hold a quote.
std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

// nginx resolves a relative root against its -p prefix, here the work folder, so the path is made
// absolute first.
NginxServer::NginxServer(std::filesystem::path root) : root_(std::filesystem::absolute(std::move(root))) {}

NginxServer::~NginxServer() { Stop(); }

std::filesystem::path NginxServer::Program() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (std::filesystem::exists(candidate)) return candidate;
  return {};
}

void NginxServer::Start() {
  const auto program = Program();
  if (program.empty()) throw std::runtime_error("nginx is not installed (apt-get install nginx)");
  const auto& dir = work_.Path();
  // A port picked here may be taken by someone else before nginx binds it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    {
      // The inner block closes the stream, so the whole text is written out before nginx reads it.
      std::ofstream conf(dir / "nginx.conf", std::ios::trunc);
      // With daemon and master off, the spawned pid is the serving process itself, the one
      // Terminate() must reach. The temporary paths are set because the built-in ones may not be
      // writable for the current user.
      conf << "daemon off;\n"
              "master_process off;\n"
              "worker_processes 1;\n"
              "pid " << Quoted(dir / "nginx.pid") << ";\n"
              "error_log " << Quoted(dir / "error.log") << " warn;\n"
              "events { worker_connections 256; }\n"
              "http {\n"
              "  access_log off;\n"
              "  client_body_temp_path " << Quoted(dir / "body") << ";\n"
              "  proxy_temp_path " << Quoted(dir / "proxy") << ";\n"
              "  fastcgi_temp_path " << Quoted(dir / "fastcgi") << ";\n"
              "  uwsgi_temp_path " << Quoted(dir / "uwsgi") << ";\n"
              "  scgi_temp_path " << Quoted(dir / "scgi") << ";\n"
              "  types { text/plain txt; application/json json; }\n"
              "  default_type application/octet-stream;\n"
              "  sendfile on;\n"
              "  tcp_nodelay on;\n"
              "  keepalive_requests 100000;\n"
              "  server {\n"
              "    listen 127.0.0.1:" << port_ << ";\n"
              "    root " << Quoted(root_) << ";\n"
              "    location / { }\n"
              "  }\n"
              "}\n";
    }
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{program.string(), "-p", dir.string() + "/", "-c", (dir / "nginx.conf").string(),
                                 "-e", (dir / "error.log").string()},
        dir / "stdout.log", dir / "stderr.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
      // An accepted connection alone does not prove that nginx is up, since another program may
      // hold the port, so the child must also still be running.
      if (WaitForPort(port_, std::chrono::milliseconds(50)) && process_->Running()) return;
    }
    process_->Terminate(std::chrono::seconds(2));
    process_.reset();
  }
  throw std::runtime_error("nginx did not start: " + ErrorLog() + ReadFileText(dir / "stderr.log"));
}

void NginxServer::Stop() {
  // Nothing to do before a start or after an earlier Stop(), so the destructor can call this in
  // every case.
  if (!process_) return;
  process_->Terminate(std::chrono::seconds(5));
  process_.reset();
}

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxServer::ErrorLog() const { return ReadFileText(work_.Path() / "error.log"); }

}  // namespace holdfasts::test

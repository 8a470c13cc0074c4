#pragma once
// holdfasts_test_support: loopback servers and helpers for the test suites (link holdfasts_test_support).
//
// TestHttpServer — an HTTP (or HTTPS) server on 127.0.0.1 at a free port, run on its own thread.
// TCP_NODELAY is on and the keep-alive count raised, so sequential requests reuse one connection
// without the small-packet delay. Routes are the test's; set them before Start():
//
//   holdfasts::test::TestHttpServer server;
//   server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//     res.set_content("hi", "text/plain");
//   });
//   server.Start();
//   auto request = nuvo::Http::Get(server.Url("/hello"));
//   ...
//   server.Stop();  // also done by the destructor
//
// HTTPS: make a chain with TestCertificates::Generate(folder) (tests/support/test_certificates.h) and pass
// it to the constructor; clients trust certs.caFile (e.g. nuvo::Http::SetCaFile). Do not call
// set_pre_routing_handler on Routes(): the server uses it to count connections; use OnEveryRequest.
//
// NginxServer (tests/support/nginx_server.h) — Debian's nginx serving a folder on a loopback port.
// ChildProcess (tests/support/child_process.h) — start a program (holdfasts-server), stop it by pid.
// TempDir (tests/support/temp_dir.h) — a scratch folder removed afterwards.
// FreeLoopbackPort, WaitForPort, RawHttpGet (tests/support/loopback.h) — ports, and raw requests that
// keep ".." and odd encodings exactly as written.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "tests/support/test_certificates.h"

namespace holdfasts::test {

// A loopback HTTP/HTTPS server owned by one test.
class TestHttpServer {
 public:
  TestHttpServer();                                            // plain HTTP
  explicit TestHttpServer(const TestCertificates& certificates);  // HTTPS with the generated chain
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // The routes; set them before Start().
  httplib::Server& Routes() { return *server_; }
  // Called at the start of every request, before routing (on a server thread).
  void OnEveryRequest(std::function<void(const httplib::Request&)> hook) { hook_ = std::move(hook); }

  // Binds 127.0.0.1 on a free port and serves until Stop(); returns once the server accepts.
  void Start();
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https), followed by `path`.
  std::string Url(std::string_view path = {}) const;

  // Distinct client connections and requests seen so far.
  size_t ConnectionCount() const;
  size_t RequestCount() const { return requests_.load(); }

 private:
  void Configure();

  bool tls_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::function<void(const httplib::Request&)> hook_;
  mutable std::mutex mutex_;
  std::set<std::string> connections_;
  std::atomic<size_t> requests_{0};
};

}  // namespace holdfasts::test

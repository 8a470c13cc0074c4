/*
 * Runs an httplib server on its own thread and counts what reaches it. Both constructors end in
 * Configure, which installs the counting handler; Start then binds, launches the listening thread
 * and waits until it runs, and Stop ends and joins it. The handler runs on server threads, so the
 * connection set is locked and the request counter atomic, while hook_ is read without a lock and
 * must be set before Start.
 */
#include "tests/support/test_http_server.h"

#include <chrono>
#include <stdexcept>

namespace holdfasts::test {

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) { Configure(); }

TestHttpServer::TestHttpServer(const TestCertificates& certificates)
    : tls_(true),
      server_(std::make_unique<httplib::SSLServer>(certificates.certFile.c_str(), certificates.keyFile.c_str())) {
  if (!server_->is_valid()) throw std::runtime_error("TestHttpServer: the certificate or key is not usable");
  Configure();
}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Configure() {
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(100000);
  // Short, so Stop() does not wait long for a client's idle kept-alive connection.
  server_->set_keep_alive_timeout(1);
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    {
      std::lock_guard lock(mutex_);
      connections_.insert(req.remote_addr + ":" + std::to_string(req.remote_port));
    }
    ++requests_;
    if (hook_) hook_(req);
    // Unhandled lets httplib go on to the test's routes.
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

void TestHttpServer::Start() {
  if (thread_.joinable()) return;
  // Binding on the caller's thread makes port_ known before the server thread exists.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("TestHttpServer: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("TestHttpServer: did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TestHttpServer::Stop() {
  // After a join the thread is no longer joinable, so the destructor may call this again.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string TestHttpServer::Url(std::string_view path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

size_t TestHttpServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace holdfasts::test

// Install reports never hold the game: sending returns at once even to a server that takes the
// connection and never answers, and the runner's exit waits no longer than it was told.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "framework/install_reporter.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A loopback port whose connections the kernel accepts into the backlog; nobody ever reads them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(InstallReporter, NeverWaitsForTheServer) {
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  holdfasts::content_format::InstallReport report;
  report.outcome = "installed";
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/staging";
  EXPECT_EQ(Zel_Framework::InstallReporter::ChannelPath(base), "/staging");
  EXPECT_EQ(Zel_Framework::InstallReporter::ChannelPath("https://update.example"), "");
  const auto start = Clock::now();
  Zel_Framework::InstallReporter::Send(base, report);
  EXPECT_LT(Clock::now() - start, 100ms);  // the POST is on its way; nothing waited
  Zel_Framework::InstallReporter::Flush(300ms);
  const auto flushed = Clock::now() - start;
  EXPECT_GE(flushed, 250ms);  // it did wait for the silent server, as long as it was told
  EXPECT_LT(flushed, 2s);
  // Switched off, nothing is sent and nothing waits.
  Zel_Framework::InstallReporter::SetEnabled(false);
  const auto again = Clock::now();
  Zel_Framework::InstallReporter::Send(base, report);
  Zel_Framework::InstallReporter::Flush(300ms);
  EXPECT_LT(Clock::now() - again, 50ms);
  Zel_Framework::InstallReporter::SetEnabled(true);
}

}  // namespace

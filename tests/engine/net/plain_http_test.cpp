// The client of our own for plain http:// against a loopback server that answers byte for byte what
// each case scripts: hostile and unusual answers end in a clear network error (or the right answer),
// never a crash or a hang; a kept-alive connection the server dropped is replaced; redirects keep
// their limits and go on over libcurl for https; a proxy setting keeps libcurl serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/http.h"
#include "engine/net/http_response_parser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_http_server.h"

namespace nuvo {
namespace {

using namespace std::chrono_literals;

// A loopback server whose n-th connection is served by the n-th script (the last one serves the rest).
// A script gets the socket and reads requests with ReadRequest; Send, Reset and Stall shape the answer.
class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedServer&, int fd)>;

  explicit ScriptedServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~ScriptedServer() {
    stop_ = true;
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listener_);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Connections() const { return accepted_; }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  bool Stopping() const { return stop_; }

  // Reads one request (head and a Content-Length body); empty when the client closed first.
  std::string ReadRequest(int fd) {
    std::string text;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t want = 0;
    while (!stop_) {
      if (headEnd == std::string::npos && (headEnd = text.find("\r\n\r\n")) != std::string::npos) {
        headEnd += 4;
        const std::size_t at = text.find("Content-Length: ");
        want = at != std::string::npos && at < headEnd ? std::stoul(text.substr(at + 16)) : 0;
      }
      if (headEnd != std::string::npos && text.size() >= headEnd + want) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return {};
      text.append(buffer, static_cast<std::size_t>(n));
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(text);
    return text;
  }
  static void Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Closes with a reset instead of an orderly end.
  static void Reset(int fd) {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  void Stall() {
    while (!stop_) std::this_thread::sleep_for(5ms);
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const Script& script = scripts_[std::min<std::size_t>(accepted_++, scripts_.size() - 1)];
      connections_.emplace_back([this, fd, &script] {
        script(*this, fd);
        ::close(fd);
      });
    }
  }

  std::vector<Script> scripts_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A script that reads the request and answers `bytes`, then closes (with a reset when asked).
ScriptedServer::Script Answer(std::string bytes, bool reset = false) {
  return [bytes, reset](ScriptedServer& server, int fd) {
    server.ReadRequest(fd);
    ScriptedServer::Send(fd, bytes);
    if (reset) ScriptedServer::Reset(fd);
  };
}

// Every answer shape, against the whole client: the result a caller sees, the same as libcurl's for the
// same bytes (status, network error, error text, body) but where noted. The same bytes handed to the
// parser one at a time give the same outcome (the parser keeps its place across any split).
TEST(PlainHttpTest, AnswersOfEveryShape) {
  const std::string big(200 * 1024, 'h');
  const struct {
    const char* name;
    std::string answer;
    bool reset;
    bool networkError;
    long status;
    std::string body;
    const char* errorPart;
    // libcurl reports an over-long head as "Out of memory" and reads conflicting lengths by the last;
    // a reset races the bytes before it.
    bool sameAsCurl = true;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, false, 200, "hello", ""},
      {"chunked with extension and trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n", false, false,
       200, "hello", ""},
      {"to the close, HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nhello", false, false, 200, "hello", ""},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
       false, 200, "ok", ""},
      {"bare line feeds", "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno", false, false, 404, "no",
       "HTTP 404 Not Found"},
      {"garbage", "SSH-2.0-OpenSSH_9.2\r\n", false, true, 0, "", "Received HTTP/0.9 when not allowed"},
      {"empty reply", "", false, true, 0, "", "Empty reply from server"},
      {"huge header", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\n\r\n", false, true, 0, "", "longer than 102400 bytes", false},
      {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", false, true, 200, "",
       "transfer closed with 90 bytes remaining to read"},
      {"truncated chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", false, true, 200, "",
       "outstanding read data remaining"},
      {"unreadable chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, true, 200, "",
       "Illegal or missing hexadecimal sequence in chunked-encoding"},
      {"chunk size past 63 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n", false,
       true, 200, "", "Too long hexadecimal number in chunked-encoding"},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false, true, 0, "",
       "Invalid Content-Length", false},
      {"NUL in a header", std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27), false, true, 0, "", "Nul byte"},
      {"reset in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, true, 0, "", "Connection reset by peer", false},
  };
  for (const auto& c : cases) {
    ScriptedServer server({Answer(c.answer, c.reset)});
    auto request = Http::Get(server.Url("/x"));
    ASSERT_TRUE(Http::WaitFor(*request, 10s)) << c.name;
    if (c.sameAsCurl) {
      // The same bytes through libcurl (a proxy exception in the environment keeps it serving).
      ScriptedServer again({Answer(c.answer, c.reset)});
      ::setenv("no_proxy", "example.invalid", 1);
      auto viaCurl = Http::Get(again.Url("/x"));
      const bool done = Http::WaitFor(*viaCurl, 10s);
      ::unsetenv("no_proxy");
      ASSERT_TRUE(done) << c.name;
      EXPECT_EQ(request->IsNetworkError(), viaCurl->IsNetworkError()) << c.name;
      EXPECT_EQ(request->StatusCode(), viaCurl->StatusCode()) << c.name;
      EXPECT_EQ(request->Error(), viaCurl->Error()) << c.name;
      EXPECT_EQ(request->Text(), viaCurl->Text()) << c.name;
    }
    EXPECT_EQ(request->IsNetworkError(), c.networkError) << c.name << ": " << request->Error();
    if (!c.networkError) {
      EXPECT_EQ(request->StatusCode(), c.status) << c.name;
      EXPECT_EQ(request->Text(), c.body) << c.name;
    }
    EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << c.name << ": " << request->Error();
    if (c.reset || c.answer.empty()) continue;

    struct Collect : HttpResponseParser::Reader {
      std::string body;
      bool OnAnswerLine(std::string_view) override { return true; }
      bool OnAnswerHead(long) override { return true; }
      bool OnAnswerBody(const char* data, std::size_t size) override {
        body.append(data, size);
        return true;
      }
    };
    HttpResponseParser whole;
    HttpResponseParser split;
    Collect wholeBody;
    Collect splitBody;
    whole.Begin(false);
    split.Begin(false);
    whole.Feed(c.answer.data(), c.answer.size(), wholeBody);
    for (const char byte : c.answer) split.Feed(&byte, 1, splitBody);
    whole.Close();
    split.Close();
    EXPECT_EQ(split.Done(), whole.Done()) << c.name;
    EXPECT_EQ(split.Failure(), whole.Failure()) << c.name;
    EXPECT_EQ(splitBody.body, wholeBody.body) << c.name;
  }
}

// The time limits end answers that never end: a server that goes silent after the head, a chunked
// body without end against the body cap, and one that trickles under the low-speed limit.
TEST(PlainHttpTest, EndlessAnswersMeetTheLimits) {
  ScriptedServer silent({[](ScriptedServer& server, int fd) {
    server.ReadRequest(fd);
    ScriptedServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01");
    server.Stall();
  }});
  ScriptedServer endless({[](ScriptedServer& server, int fd) {
    server.ReadRequest(fd);
    ScriptedServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'e') + "\r\n";
    while (!server.Stopping()) ScriptedServer::Send(fd, chunk);
  }});
  ScriptedServer trickle({[](ScriptedServer& server, int fd) {
    server.ReadRequest(fd);
    ScriptedServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    while (!server.Stopping()) {
      ScriptedServer::Send(fd, "t");
      std::this_thread::sleep_for(50ms);
    }
  }});
  HttpTimeouts quick;
  quick.total = 300ms;
  HttpTimeouts slow;
  slow.lowSpeedBytesPerSecond = 1024;
  slow.lowSpeedTime = 1s;
  auto stalled = Http::Get(silent.Url("/x"), {.timeouts = quick});
  auto capped = Http::Get(endless.Url("/x"), {.maxBodyBytes = 1 << 20});
  auto trickled = Http::Get(trickle.Url("/x"), {.timeouts = slow});
  ASSERT_TRUE(Http::WaitFor(*stalled, 10s) && Http::WaitFor(*capped, 10s) && Http::WaitFor(*trickled, 10s));
  EXPECT_TRUE(stalled->Error().starts_with("Timeout was reached: Operation timed out after ")) << stalled->Error();
  EXPECT_TRUE(stalled->Error().ends_with(" milliseconds with 2 out of 10 bytes received")) << stalled->Error();
  EXPECT_TRUE(capped->IsTooLarge());
  EXPECT_EQ(capped->Error(), "Answer larger than 1048576 bytes");
  EXPECT_EQ(trickled->Error().rfind("Timeout was reached: Operation too slow", 0), 0u) << trickled->Error();
}

// A kept-alive connection is reused; when the server drops it as the next request arrives, the request
// goes again on a new connection instead of failing.
TEST(PlainHttpTest, ADroppedKeptAliveConnectionIsReplaced) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ScriptedServer server({[&](ScriptedServer& s, int fd) {
                           s.ReadRequest(fd);
                           ScriptedServer::Send(fd, ok);
                           s.ReadRequest(fd);
                           ScriptedServer::Send(fd, ok);
                           s.ReadRequest(fd);  // then closed unanswered
                         },
                         [&](ScriptedServer& s, int fd) {
                           s.ReadRequest(fd);
                           ScriptedServer::Send(fd, ok);
                         }});
  for (int i = 0; i < 3; ++i) {
    auto request = Http::Post(server.Url("/n"), "body " + std::to_string(i));
    ASSERT_TRUE(Http::WaitFor(*request, 10s));
    EXPECT_EQ(request->Text(), "ok") << i << ": " << request->Error();
  }
  EXPECT_EQ(server.Connections(), 2);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3], requests[2]) << "the same request sent again";
  EXPECT_NE(requests[0].find("POST /n HTTP/1.1\r\nHost: 127.0.0.1:"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("Content-Type: application/octet-stream\r\nContent-Length: 6\r\n\r\nbody 0"),
            std::string::npos)
      << requests[0];
}

// Redirects: at most 5 for a script's transfer, a POST answered by 303 goes on as a GET, and a
// redirect to https goes on over libcurl (which still checks the certificate).
TEST(PlainHttpTest, RedirectsKeepTheirRules) {
  holdfasts::test::TempDir dir;
  const auto certificates = holdfasts::test::TestCertificates::Generate(dir.Path());
  holdfasts::test::TestHttpServer tls(certificates);
  tls.Routes().Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("tls", "text/plain"); });
  tls.Start();
  Http::SetCaFile(certificates.caFile);
  auto hop = [](ScriptedServer& s, int fd) {
    for (;;) {
      const std::string request = s.ReadRequest(fd);
      if (request.empty()) return;
      const int n = std::atoi(request.c_str() + request.find("/hop") + 4);
      ScriptedServer::Send(fd, n == 0 ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nland")
                                      : "HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(n - 1) +
                                            "\r\nContent-Length: 3\r\n\r\nbye");
    }
  };
  ScriptedServer server({hop});
  ScriptedServer seeOther({[&](ScriptedServer& s, int fd) {
    s.ReadRequest(fd);
    ScriptedServer::Send(fd, "HTTP/1.1 303 See Other\r\nLocation: /after\r\nContent-Length: 0\r\n\r\n");
    s.ReadRequest(fd);
    ScriptedServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  }});
  ScriptedServer toTls({Answer("HTTP/1.1 301 Moved\r\nLocation: " + tls.Url("/secure") + "\r\nContent-Length: 0\r\n\r\n")});

  auto five = Http::Get(server.Url("/hop5"), {.networkOnly = true});
  auto six = Http::Get(server.Url("/hop6"), {.networkOnly = true});
  auto posted = Http::Post(seeOther.Url("/form"), "a=1");
  auto secure = Http::Get(toTls.Url("/x"));
  ASSERT_TRUE(Http::WaitFor(*five, 10s) && Http::WaitFor(*six, 10s) && Http::WaitFor(*posted, 10s) &&
              Http::WaitFor(*secure, 10s));
  EXPECT_EQ(five->Text(), "land") << five->Error();
  EXPECT_TRUE(six->IsNetworkError());
  EXPECT_EQ(six->Error(), "Number of redirects hit maximum amount: Maximum (5) redirects followed");
  EXPECT_EQ(posted->Text(), "done") << posted->Error();
  const auto seen = seeOther.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].rfind("GET /after HTTP/1.1\r\n", 0), 0u) << seen[1];
  EXPECT_EQ(seen[1].find("Content-Length"), std::string::npos) << seen[1];
  EXPECT_EQ(secure->StatusCode(), 200) << secure->Error();
  EXPECT_EQ(secure->Text(), "tls");
  Http::SetCaFile({});
}

// A host name is resolved (off the main thread) and connected to; a name that resolves nowhere, and an
// address nobody listens on, are network errors in libcurl's words.
TEST(PlainHttpTest, NamesAndAddresses) {
  ScriptedServer server({Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nname")});
  const std::string port = std::to_string(std::atoi(server.Url("").c_str() + std::string("http://127.0.0.1:").size()));
  HttpTimeouts quick;
  quick.connect = 3s;
  auto named = Http::Get("http://localhost:" + port + "/x", {.timeouts = quick});
  auto nowhere = Http::Get("http://holdfasts.invalid/x", {.timeouts = quick});
  auto refused = Http::Get("http://127.0.0.1:1/x", {.timeouts = quick});
  ASSERT_TRUE(Http::WaitFor(*named, 10s) && Http::WaitFor(*nowhere, 10s) && Http::WaitFor(*refused, 10s));
  EXPECT_EQ(named->Text(), "name") << named->Error();
  EXPECT_NE(server.Requests().at(0).find("Host: localhost:" + port + "\r\n"), std::string::npos);
  EXPECT_TRUE(nowhere->IsNetworkError());
  EXPECT_TRUE(nowhere->Error().starts_with("Couldn't resolve host name") ||
              nowhere->Error().starts_with("Timeout was reached: Resolving"))
      << nowhere->Error();
  EXPECT_TRUE(refused->Error().starts_with("Couldn't connect to server: Failed to connect to 127.0.0.1 port 1 after "))
      << refused->Error();
  EXPECT_TRUE(refused->Error().ends_with(" ms: Couldn't connect to server")) << refused->Error();
}

// With a proxy setting in the environment libcurl serves plain http too, and honours it: a name that
// resolves nowhere is fetched through the proxy.
TEST(PlainHttpTest, AProxySettingKeepsLibcurl) {
  holdfasts::test::TestHttpServer proxy;
  proxy.Routes().Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("proxied " + req.get_header_value("Host"), "text/plain");
  });
  proxy.Start();
  ::setenv("http_proxy", proxy.Url().c_str(), 1);
  auto request = Http::Get("http://holdfasts.invalid/x");
  const bool done = Http::WaitFor(*request, 10s);
  ::unsetenv("http_proxy");
  ASSERT_TRUE(done);
  EXPECT_EQ(request->Text(), "proxied holdfasts.invalid") << request->Error();
}

}  // namespace
}  // namespace nuvo

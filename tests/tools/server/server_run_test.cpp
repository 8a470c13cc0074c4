// holdfasts-server run as a program on a loopback port: the endpoint, its errors, static files,
// hostile paths, HTTPS, the access log, flags and a clean stop.
#include <gtest/gtest.h>

#include <signal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <httplib.h>

#include "engine/net/http.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;
using holdfasts::test::TestCertificates;
using namespace std::chrono_literals;

constexpr const char* kEndpoint = "/service/newGameVersion/getNewVersion";
const std::string kAndroid = R"({"cmd":"version","args":{"platform":"android"}})";

class ServerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("secret.txt", "outside the CDN");
    dir.WriteFile("cdn/AssetBundles/Android/abc!version.txt", R"({"version":"1.0.1"})");
  }
  void TearDown() override { nuvo::Http::SetCaFile({}); }

  void Publish(const std::string& state) {
    dir.WriteFile("cdn/endpoint.json.tmp", state);
    std::filesystem::rename(dir / "cdn/endpoint.json.tmp", dir / "cdn/endpoint.json");
  }

  // Starts the server on a free port; returns its base address.
  std::string Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {HOLDFASTS_SERVER_EXE, "--cdn", (dir / "cdn").string(), "--listen",
                                     "127.0.0.1:0",        "--port-file", (dir / "port").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process = std::make_unique<ChildProcess>(argv, dir / "stdout.log", dir / "stderr.log");
    EXPECT_TRUE(holdfasts::test::WaitForFile(dir / "port")) << ReadFileText(dir / "stderr.log");
    port = std::stoi(ReadFileText(dir / "port"));
    const bool tls = std::find(extra.begin(), extra.end(), "--tls-cert") != extra.end();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
  }

  std::shared_ptr<nuvo::HttpRequest> PostEndpoint(const std::string& base, const std::string& body) {
    auto request = nuvo::Http::Post(base + kEndpoint, body, {.headers = {{"Content-Type", "application/json"}}});
    EXPECT_TRUE(nuvo::Http::WaitFor(*request, 10s));
    return request;
  }

  TempDir dir{"server"};
  std::unique_ptr<ChildProcess> process;
  int port = 0;
};

// The endpoint answers each published platform with the five fields in order; an empty url with
// --static becomes the server's own address; a new publish is seen by the next request.
TEST_F(ServerRunTest, EndpointAnswersFromThePublishedState) {
  Publish(R"({"Android":{"ok":true,"version":"abc!version.txt","url":"","minimumVer":2,"permissionsVer":5},
             "iOS":{"ok":true,"version":"def!version.txt","url":"https://cdn.example/","minimumVer":0,
             "permissionsVer":0}})");
  const std::string base = Start({"--static"});
  auto android = PostEndpoint(base, kAndroid);
  EXPECT_EQ(android->StatusCode(), 200) << android->Error();
  EXPECT_EQ(android->ResponseHeader("Content-Type"), "application/json");
  EXPECT_EQ(android->Text(), R"({"ok":true,"version":"abc!version.txt","url":")" + base +
                                 R"(","minimumVer":2,"permissionsVer":5})");
  auto ios = PostEndpoint(base, R"({"cmd":"version","args":{"platform":"ios"}})");
  EXPECT_EQ(ios->Text(),
            R"({"ok":true,"version":"def!version.txt","url":"https://cdn.example","minimumVer":0,"permissionsVer":0})");

  Publish(R"({"Android":{"ok":true,"version":"new!version.txt","url":"http://cdn","minimumVer":0,"permissionsVer":0}})");
  auto again = PostEndpoint(base, kAndroid);
  EXPECT_NE(again->Text().find("new!version.txt"), std::string::npos) << again->Text();
}

// Malformed bodies and unknown platforms get 400 with a JSON error; before any publish the answer is
// 503; the endpoint path takes only POST.
TEST_F(ServerRunTest, EndpointErrors) {
  const std::string base = Start();
  auto early = PostEndpoint(base, kAndroid);
  EXPECT_EQ(early->StatusCode(), 503);
  EXPECT_NE(early->Text().find("holdfasts-content publish"), std::string::npos);

  Publish(R"({"Android":{"version":"abc!version.txt"}})");
  const struct {
    std::string body;
    const char* errorPart;
  } cases[] = {
      {"", "not a JSON object"},
      {"{\"cmd\":", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"args":{"platform":"android"}})", "\\\"cmd\\\" must be"},
      {R"({"cmd":"other","args":{"platform":"android"}})", "\\\"cmd\\\" must be"},
      {R"({"cmd":"version"})", "\\\"args\\\" must be"},
      {R"({"cmd":"version","args":{"platform":7}})", "args.platform"},
      {R"({"cmd":"version","args":{"platform":"windows"}})", "unknown platform \\\"windows\\\""},
  };
  for (const auto& c : cases) {
    auto request = PostEndpoint(base, c.body);
    EXPECT_EQ(request->StatusCode(), 400) << c.body;
    EXPECT_TRUE(request->Text().starts_with(R"({"ok":false,"error":")")) << request->Text();
    EXPECT_NE(request->Text().find(c.errorPart), std::string::npos) << request->Text();
  }
  auto get = nuvo::Http::Get(base + kEndpoint);
  ASSERT_TRUE(nuvo::Http::WaitFor(*get, 10s));
  EXPECT_EQ(get->StatusCode(), 404);
}

// With --static the CDN files come back under their paths; hostile paths (.., encoded .., encoded
// slashes) get 400 and never the file outside the root; without --static nothing is served.
// Install reports: a valid one is kept as one line of reports/<date>.jsonl (204), with the channel it
// came by; what is no report is 400, too large 413, and an address past its share of a second 429.
TEST_F(ServerRunTest, InstallReports) {
  const std::string base = Start();
  dir.WriteFile("cdn/channels/staging/.keep", "");
  const std::string good = R"({"install":"0123456789abcdef0123456789abcdef","platform":"android","channel":"/x",)"
                           R"("versionFile":"abc!version.txt","outcome":"installed","reason":"","bytes":10,"seconds":0.5})";
  auto post = [&](const std::string& path, const std::string& body) {
    auto request = nuvo::Http::Post(base + path, body, {.headers = {{"Content-Type", "application/json"}}});
    EXPECT_TRUE(nuvo::Http::WaitFor(*request, 10s));
    return request->StatusCode();
  };
  EXPECT_EQ(post("/service/report", good), 204);
  EXPECT_EQ(post("/staging/service/report", good), 204);
  const struct {
    const char* name;
    std::string body;
    long status;
  } bad[] = {
      {"not an object", "[1]", 400},
      {"unknown outcome", R"({"outcome":"exploded"})", 400},
      {"an install that is no id", R"({"outcome":"installed","install":"../../etc"})", 400},
      {"negative bytes", R"({"outcome":"installed","bytes":-1})", 400},
      {"too large", std::string(70 * 1024, ' '), 413},
  };
  for (const auto& c : bad) EXPECT_EQ(post("/service/report", c.body), c.status) << c.name;
  std::string lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "cdn/reports")) lines += ReadFileText(entry.path());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_NE(lines.find(R"("channel":"")"), std::string::npos) << lines;
  EXPECT_NE(lines.find(R"("channel":"/staging")"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("/x"), std::string::npos) << lines;  // the path decides the channel
  // A burst from one address, each report on a connection of its own: past 100 in a second, refused
  // (a start reports once; the cap is the address's, not a connection's).
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(false);
  // The cap counts per calendar second, so the burst goes on until it is refused (a few hundred
  // reports take well under the seconds it would need to stay below 100 in each).
  int refused = 0;
  for (int i = 0; i < 600 && refused == 0; ++i) {
    const auto answer = client.Post("/service/report", good, "application/json");
    refused += answer && answer->status == 429 ? 1 : 0;
  }
  EXPECT_EQ(refused, 1);
}

TEST_F(ServerRunTest, StaticFilesAndHostilePaths) {
  std::string bundle(3 << 20, 'b');
  dir.WriteFile("cdn/AssetBundles/Android/ui/x!main.assetbundle", bundle);
  Start({"--static"});
  const auto ok = holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, R"({"version":"1.0.1"})");
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc%21version.txt").status, 200);

  auto big = nuvo::Http::Get("http://127.0.0.1:" + std::to_string(port) + "/AssetBundles/Android/ui/x!main.assetbundle");
  ASSERT_TRUE(nuvo::Http::WaitFor(*big, 10s));
  EXPECT_EQ(big->Text(), bundle);

  for (const char* target : {"/../secret.txt", "/AssetBundles/../../secret.txt", "/%2e%2e/secret.txt",
                             "/AssetBundles/%2E%2E/%2e%2e/secret.txt", "/..%2fsecret.txt", "/%2e%2e%2fsecret.txt",
                             "/AssetBundles%2f..%2f..%2fsecret.txt", "/AssetBundles/..%5c..%5csecret.txt"}) {
    const auto r = holdfasts::test::RawHttpGet(port, target);
    EXPECT_TRUE(r.status == 400 || r.status == 404) << target << " gave " << r.status;
    EXPECT_EQ(r.body.find("outside the CDN"), std::string::npos) << target;
  }
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/endpoint.json").status, 404);
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/").status, 404);

  process->Terminate();
  std::filesystem::remove(dir / "port");
  Start();
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt").status, 404);
}

// A channel is a path prefix of the endpoint answered from its own state file, re-read when it changes
// (a rollback or promote needs no restart); a channel nobody published to is 404; the states and the
// release history are never served as files.
TEST_F(ServerRunTest, ChannelsAreEndpointPrefixes) {
  Publish(R"({"Android":{"version":"abc!version.txt","url":"http://cdn"}})");
  dir.WriteFile("cdn/channels/staging/endpoint.json", R"({"Android":{"version":"new!version.txt","url":"http://cdn"}})");
  dir.WriteFile("cdn/releases.jsonl", "{}\n");
  const std::string base = Start({"--static"});
  EXPECT_NE(PostEndpoint(base, kAndroid)->Text().find("abc!version.txt"), std::string::npos);
  auto staging = PostEndpoint(base + "/staging", kAndroid);
  EXPECT_EQ(staging->StatusCode(), 200);
  EXPECT_NE(staging->Text().find("new!version.txt"), std::string::npos) << staging->Text();

  dir.WriteFile("cdn/channels/staging/endpoint.json.tmp", R"({"Android":{"version":"back!version.txt","url":"http://cdn"}})");
  std::filesystem::rename(dir / "cdn/channels/staging/endpoint.json.tmp", dir / "cdn/channels/staging/endpoint.json");
  EXPECT_NE(PostEndpoint(base + "/staging", kAndroid)->Text().find("back!version.txt"), std::string::npos);

  auto unknown = PostEndpoint(base + "/nobody", kAndroid);
  EXPECT_EQ(unknown->StatusCode(), 404);
  EXPECT_NE(unknown->Text().find("unknown channel"), std::string::npos) << unknown->Text();
  EXPECT_EQ(PostEndpoint(base + "/a/b", kAndroid)->StatusCode(), 404);
  for (const char* target : {"/releases.jsonl", "/channels/staging/endpoint.json", "/endpoint.json"})
    EXPECT_EQ(holdfasts::test::RawHttpGet(port, target).status, 404) << target;
}

// Ranges of a static file: a closed range and a suffix get 206 with Content-Range, an open range runs
// to the end, a range past the end gets 416, and several ranges get the whole file.
TEST_F(ServerRunTest, ByteRanges) {
  dir.WriteFile("cdn/AssetBundles/Android/digits.bin", "0123456789");
  Start({"--static"});
  auto get = [&](const std::string& range) {
    return holdfasts::test::RawHttpExchange(port, "GET /AssetBundles/Android/digits.bin HTTP/1.1\r\nHost: a\r\n"
                                                  "Connection: close\r\nRange: " + range + "\r\n\r\n");
  };
  const struct {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  } cases[] = {
      {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=4-400", 206, "456789", "bytes 4-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},
      {"bytes=0-1,4-5", 200, "0123456789", nullptr},
      {"items=1-2", 200, "0123456789", nullptr},
  };
  for (const auto& c : cases) {
    const auto r = get(c.range);
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.body, c.body) << c.range;
    if (c.contentRange) {
      EXPECT_NE(r.head.find(std::string("Content-Range: ") + c.contentRange), std::string::npos) << r.head;
    }
  }
}

// A connection to 127.0.0.1:port, or -1.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(0x7f000001);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Reads one answer from an open connection: its head, then Content-Length bytes (none for a HEAD's
// answer, `body` false). Bytes read past it stay in `carry` for the next answer.
holdfasts::test::RawHttpResponse ReadAnswer(int fd, std::string& carry, bool body = true) {
  holdfasts::test::RawHttpResponse out;
  std::string& data = carry;
  char buffer[65536];
  size_t headEnd = data.find("\r\n\r\n");
  size_t length = 0;
  const auto readLength = [&] {
    const size_t at = data.find("Content-Length: ");
    if (body && at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
  };
  if (headEnd != std::string::npos) readLength();
  while (headEnd == std::string::npos || data.size() < headEnd + 4 + length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return out;
    data.append(buffer, static_cast<size_t>(n));
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) readLength();
  }
  out.head = data.substr(0, headEnd);
  out.body = data.substr(headEnd + 4, length);
  out.status = std::stoi(out.head.substr(9, 3));
  data.erase(0, headEnd + 4 + length);
  return out;
}

// Sends `request` on an open connection and reads one answer.
holdfasts::test::RawHttpResponse ExchangeOn(int fd, const std::string& request) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return {};
  std::string carry;
  return ReadAnswer(fd, carry);
}

// An answer's head without its Date line, which changes every second.
std::string WithoutDate(const std::string& head) {
  const size_t at = head.find("\r\nDate: ");
  if (at == std::string::npos) return head;
  return head.substr(0, at) + head.substr(head.find("\r\n", at + 2));
}

// Connections from one address beyond the usual 1,024 open files.
void AllowManyFiles() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// File answers keep the connection for the next request (a small file, a large one sent from its
// descriptor, a range of it, the endpoint); content-addressed files are immutable for caches, other
// files carry no such promise, and the endpoint's answers are never stored.
TEST_F(ServerRunTest, KeepAliveAndCacheHeaders) {
  const std::string small = "small bundle";
  std::string large(200 * 1024, 'l');
  large[1] = 'x';
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  dir.WriteFile("cdn/AssetBundles/Android/" + md5 + "!small.assetbundle", small);
  dir.WriteFile("cdn/AssetBundles/Android/ui/" + md5 + "!large.assetbundle", large);
  Publish(R"({"Android":{"version":"abc!version.txt","url":""}})");
  Start({"--static"});
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const auto get = [&](const std::string& path, const std::string& extra = "") {
    return ExchangeOn(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n" + extra + "\r\n");
  };
  constexpr const char* kImmutable = "Cache-Control: public, max-age=31536000, immutable";
  for (int round = 0; round < 2; ++round) {  // the second round comes from the cache
    const auto a = get("/AssetBundles/Android/" + md5 + "!small.assetbundle");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, small);
    EXPECT_NE(a.head.find(kImmutable), std::string::npos) << a.head;
    EXPECT_EQ(a.head.find("Connection: close"), std::string::npos) << a.head;
    const auto b = get("/AssetBundles/Android/ui/" + md5 + "!large.assetbundle");
    EXPECT_EQ(b.status, 200);
    EXPECT_EQ(b.body, large);
    EXPECT_NE(b.head.find(kImmutable), std::string::npos) << b.head;
    const auto part = get("/AssetBundles/Android/ui/" + md5 + "!large.assetbundle", "Range: bytes=1-2\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "xl");
  }
  const auto plain = get("/AssetBundles/Android/abc!version.txt");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.head.find("Cache-Control"), std::string::npos) << plain.head;
  const auto missing = get("/AssetBundles/Android/" + md5 + "!absent.assetbundle");
  EXPECT_EQ(missing.status, 404);
  const auto answer = ExchangeOn(fd, "POST " + std::string(kEndpoint) + " HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                                         std::to_string(kAndroid.size()) + "\r\n\r\n" + kAndroid);
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.head.find("Cache-Control: no-store"), std::string::npos) << answer.head;
  ::close(fd);
}

// Cached files over plain HTTP go out from the server's own file loops until a request they do not
// answer (here the endpoint) hands the connection to the daemon: requests pipelined in one write are
// all answered in order, the file loops' answers carry exactly the daemon's headers, a head that
// arrives in two pieces is answered, every answer is logged, and a stop with a kept-alive connection
// open is clean.
TEST_F(ServerRunTest, CachedFilesOnAKeptConnectionThenTheDaemon) {
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  const std::string small(16 * 1024, 's');
  std::string large(3 << 20, 'l');
  large[12345] = 'x';
  dir.WriteFile("cdn/AssetBundles/Android/" + md5 + "!small.assetbundle", small);
  dir.WriteFile("cdn/AssetBundles/Android/" + md5 + "!large.assetbundle", large);
  Publish(R"({"Android":{"version":"abc!version.txt","url":""}})");
  Start({"--static"});
  const std::string smallPath = "/AssetBundles/Android/" + md5 + "!small.assetbundle";
  const std::string get = "GET " + smallPath + " HTTP/1.1\r\nHost: a\r\n\r\n";

  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string requests = get + "HEAD " + smallPath + " HTTP/1.1\r\nHost: a\r\n\r\n" +
                               "GET /AssetBundles/Android/" + md5 + "!large.assetbundle HTTP/1.1\r\nHost: a\r\n\r\n" +
                               "POST " + kEndpoint + " HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                               std::to_string(kAndroid.size()) + "\r\n\r\n" + kAndroid + get;
  ASSERT_EQ(::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
  std::string carry;
  const auto fromLane = ReadAnswer(fd, carry);
  const auto head = ReadAnswer(fd, carry, false);
  const auto big = ReadAnswer(fd, carry);
  const auto endpoint = ReadAnswer(fd, carry);
  const auto fromDaemon = ReadAnswer(fd, carry);
  EXPECT_EQ(fromLane.status, 200);
  EXPECT_EQ(fromLane.body, small);
  EXPECT_EQ(head.status, 200);
  EXPECT_NE(head.head.find("Content-Length: 16384"), std::string::npos) << head.head;
  EXPECT_EQ(big.body, large);
  EXPECT_NE(endpoint.body.find("abc!version.txt"), std::string::npos) << endpoint.body;
  EXPECT_EQ(fromDaemon.body, small);
  EXPECT_EQ(WithoutDate(fromLane.head), WithoutDate(fromDaemon.head));
  EXPECT_NE(fromLane.head.find("\r\nDate: "), std::string::npos) << fromLane.head;

  const int split = Connect(port);
  ASSERT_GE(split, 0);
  ASSERT_EQ(::send(split, get.data(), 30, MSG_NOSIGNAL), 30);
  std::this_thread::sleep_for(50ms);
  std::string rest;
  const auto late = ExchangeOn(split, get.substr(30));
  EXPECT_EQ(late.body, small);
  const auto next = ExchangeOn(split, get);
  EXPECT_EQ(next.body, small);

  process->Signal(SIGTERM);
  EXPECT_EQ(process->Wait(10s), 0);
  ::close(fd);
  ::close(split);
  const std::string log = ReadFileText(dir / "stdout.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 7) << log;
  EXPECT_NE(log.find("\"GET " + smallPath + " HTTP/1.1\" 200 16384"), std::string::npos) << log;
  EXPECT_NE(log.find("\"HEAD " + smallPath + " HTTP/1.1\" 200 16384"), std::string::npos) << log;
  EXPECT_NE(log.find("!large.assetbundle HTTP/1.1\" 200 3145728"), std::string::npos) << log;
}

// A client that asks for a large file and stops reading is closed once its answer has not moved for
// the idle time (here 1 s), and frees its connection.
TEST_F(ServerRunTest, ReaderThatStopsReadingIsClosedAfterTheIdleTime) {
  const std::string file(32 << 20, 'f');
  dir.WriteFile("cdn/AssetBundles/Android/0123456789abcdef0123456789abcdef!big.bin", file);
  Start({"--static", "--idle-timeout", "1"});
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(0x7f000001);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string request = "GET /AssetBundles/Android/0123456789abcdef0123456789abcdef!big.bin HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::this_thread::sleep_for(3500ms);
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  size_t received = 0;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received += static_cast<size_t>(n);
  ::close(fd);
  EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "the connection was still open";
  EXPECT_LT(received, file.size());
}

// A thousand connections from the very address of the legitimate client (players behind one carrier
// address), half of them with a request begun and never finished, hold no worker and hit no cap: an
// endpoint request and a 16 KiB file from 127.0.0.1 are answered within 100 ms.
TEST_F(ServerRunTest, ThousandIdleConnectionsFromOneAddress) {
  AllowManyFiles();
  Publish(R"({"Android":{"version":"abc!version.txt","url":"","minimumVer":0,"permissionsVer":0}})");
  const std::string file(16 * 1024, 'f');
  dir.WriteFile("cdn/AssetBundles/Android/0123456789abcdef0123456789abcdef!file.bin", file);
  Start({"--static"});
  std::vector<int> sockets;
  for (int i = 0; i < 1000; ++i) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0) << "connection " << i;
    sockets.push_back(fd);
  }
  for (size_t i = 0; i < sockets.size(); i += 2) ASSERT_EQ(::send(sockets[i], "GET /Asset", 10, MSG_NOSIGNAL), 10);

  // The best of three, so one scheduling hiccup of a busy machine does not decide.
  auto best = std::chrono::steady_clock::duration::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto started = std::chrono::steady_clock::now();
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const auto answer = ExchangeOn(fd, "POST " + std::string(kEndpoint) + " HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                                           std::to_string(kAndroid.size()) + "\r\n\r\n" + kAndroid);
    const auto fetched =
        ExchangeOn(fd, "GET /AssetBundles/Android/0123456789abcdef0123456789abcdef!file.bin HTTP/1.1\r\nHost: a\r\n\r\n");
    best = std::min(best, std::chrono::steady_clock::now() - started);
    ::close(fd);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(fetched.body, file);
  }
  EXPECT_LT(best, 100ms);
  for (const int fd : sockets) ::close(fd);
}

// A header trickled in a byte at a time is cut off at the header deadline (here 1 s), although every
// byte comes well within the idle time-out; a new connection is served as usual.
TEST_F(ServerRunTest, TricklingHeaderIsClosedAtItsDeadline) {
  Start({"--static", "--header-timeout", "1"});
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  timeval wait{0, 200 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const auto started = std::chrono::steady_clock::now();
  const std::string request = "GET /AssetBundles/Android/abc!version.txt HTTP/1.1\r\nHost: a\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaa";
  bool closed = false;
  for (size_t i = 0; i < request.size() && !closed; ++i) {
    closed = ::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1;
    char byte = 0;
    if (!closed) closed = ::recv(fd, &byte, 1, 0) == 0;  // times out (-1) while the connection lives
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ::close(fd);
  EXPECT_TRUE(closed);
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 3s);
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt").status, 200);
}

// At --max-connections a further request is answered 503 with Retry-After (not a bare close); once
// connections are gone, requests are served again.
TEST_F(ServerRunTest, BusyAnswerAtTheConnectionLimit) {
  Start({"--static", "--max-connections", "3"});
  std::vector<int> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(Connect(port));
  std::this_thread::sleep_for(200ms);  // the server has taken them in
  const auto busy = holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt");
  EXPECT_EQ(busy.status, 503);
  EXPECT_NE(busy.head.find("Retry-After: 1"), std::string::npos) << busy.head;
  for (const int fd : idle) ::close(fd);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt").status, 200);
}

// Without --static, answers that send clients to this very server (an empty address, or its own) are
// announced on standard error at start; with --static, or with another CDN address, nothing is said.
TEST_F(ServerRunTest, WarnsWhenTheEndpointPointsAtItselfWithoutStatic) {
  Publish(R"({"Android":{"version":"abc!version.txt","url":""},"iOS":{"version":"d!version.txt","url":"https://cdn.example"}})");
  Start();
  process->Terminate();
  const std::string err = ReadFileText(dir / "stderr.log");
  EXPECT_NE(err.find("an empty address as the CDN address for android"), std::string::npos) << err;
  EXPECT_EQ(err.find("for ios"), std::string::npos) << err;
  std::filesystem::remove(dir / "port");
  Start({"--static"});
  process->Terminate();
  EXPECT_EQ(ReadFileText(dir / "stderr.log").find("warning"), std::string::npos);
}

// HTTPS with --tls-cert/--tls-key: the HTTP facility trusting the test CA gets the answer; without
// that CA it refuses the server.
TEST_F(ServerRunTest, ServesHttps) {
  const auto certs = TestCertificates::Generate(dir / "tls");
  Publish(R"({"Android":{"version":"abc!version.txt","url":"","minimumVer":0,"permissionsVer":0}})");
  const std::string base =
      Start({"--static", "--tls-cert", certs.certFile.string(), "--tls-key", certs.keyFile.string()});
  auto refused = PostEndpoint(base, kAndroid);
  EXPECT_TRUE(refused->IsNetworkError());
  nuvo::Http::SetCaFile(certs.caFile);
  auto answer = PostEndpoint(base, kAndroid);
  EXPECT_EQ(answer->StatusCode(), 200) << answer->Error() << ReadFileText(dir / "stderr.log");
  EXPECT_NE(answer->Text().find(R"("url":")" + base + "\""), std::string::npos) << answer->Text();
}

// Each request leaves one access-log line on standard output (odd bytes escaped); SIGTERM and SIGINT
// both stop the server cleanly with status 0.
TEST_F(ServerRunTest, AccessLogAndCleanStop) {
  Start({"--static"});
  holdfasts::test::RawHttpGet(port, "/AssetBundles/Android/abc!version.txt");
  holdfasts::test::RawHttpGet(port, "/x%0aforged");
  holdfasts::test::RawHttpGet(port, "/caf\xc3\xa9");
  holdfasts::test::RawHttpExchange(port, "POST " + std::string(kEndpoint) +
                                             " HTTP/1.1\r\nHost: a\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}");
  process->Signal(SIGTERM);
  EXPECT_EQ(process->Wait(10s), 0);
  const std::string log = ReadFileText(dir / "stdout.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
  EXPECT_NE(log.find("\"GET /caf\\xc3\\xa9 HTTP/1.1\" 404"), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /AssetBundles/Android/abc!version.txt HTTP/1.1\" 200 19"), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /x%0aforged HTTP/1.1\" 404 10"), std::string::npos) << log;
  EXPECT_NE(log.find("\"POST /service/newGameVersion/getNewVersion HTTP/1.1\" 400"), std::string::npos) << log;

  std::filesystem::remove(dir / "port");
  Start();
  process->Signal(SIGINT);
  EXPECT_EQ(process->Wait(10s), 0);
}

// --help and --version exit 0; wrong flags exit 2 saying what is wrong; a missing CDN folder, an address
// in use or a port file that cannot be written exit 1.
TEST_F(ServerRunTest, FlagsAndStartFailures) {
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), HOLDFASTS_SERVER_EXE);
    ChildProcess child(args, dir / "out.txt", dir / "err.txt");
    return child.Wait(10s).value_or(-1);
  };
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(ReadFileText(dir / "out.txt").find("--port-file"), std::string::npos);
  EXPECT_EQ(run({"--cdn", (dir / "cdn").string(), "--listen", "nowhere"}), 2);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("expected HOST:PORT"), std::string::npos);
  EXPECT_EQ(run({"--verbose"}), 2);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("unknown argument \"--verbose\""), std::string::npos);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("Run 'holdfasts-server --help'"), std::string::npos);
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_TRUE(ReadFileText(dir / "out.txt").starts_with("holdfasts-server ")) << ReadFileText(dir / "out.txt");
  // A port file that cannot be written: whoever waits for it would wait for ever, so the server stops.
  EXPECT_EQ(run({"--cdn", (dir / "cdn").string(), "--listen", "127.0.0.1:0", "--port-file",
                 (dir / "absent/port").string()}),
            1);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("cannot write the port file"), std::string::npos);
  EXPECT_EQ(run({"--cdn", (dir / "absent").string(), "--listen", "127.0.0.1:0"}), 1);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("does not exist"), std::string::npos);
  Start();
  EXPECT_EQ(run({"--cdn", (dir / "cdn").string(), "--listen", "127.0.0.1:" + std::to_string(port)}), 1);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("cannot listen"), std::string::npos);
}

}  // namespace

// holdfasts-server --dashboard run as a program: who gets the release page (loopback, token, cookie,
// non-loopback bind), what it shows from the CDN tree, that texts from files are escaped, and that the
// login's token never reaches the access log.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

using holdfasts::test::ChildProcess;
using holdfasts::test::RawHttpExchange;
using holdfasts::test::RawHttpResponse;
using holdfasts::test::ReadFileText;
using holdfasts::test::TempDir;

constexpr const char* kToken = "s3cret-Token_0123456789";

std::string NowUtc() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

class DashboardRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1.0.2 rolling out to 25 % on the default channel, 1.0.1 before it; a staging channel; one report
    // of each outcome, the refusal's reason written to break out of the page.
    dir.WriteFile("cdn/endpoint.json",
                  R"({"Android":{"version":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt","url":"","percent":25,
                     "previous":{"version":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!version.txt","url":""}}})");
    dir.WriteFile("cdn/channels/staging/endpoint.json",
                  R"({"Android":{"version":"cccccccccccccccccccccccccccccccc!version.txt","url":""}})");
    dir.WriteFile("cdn/releases.jsonl",
                  R"({"action":"publish","time":"2026-01-01T10:00:00Z","platform":"Android","channel":"default","version":"1.0.1","versionFile":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!version.txt","percent":100})"
                  "\n"
                  R"({"action":"publish","time":"2026-01-02T10:00:00Z","platform":"Android","channel":"default","version":"1.0.2<i>x</i>","versionFile":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt","percent":25})"
                  "\n"
                  R"({"action":"publish","time":"2026-01-03T10:00:00Z","platform":"Android","channel":"staging","version":"1.0.3","versionFile":"cccccccccccccccccccccccccccccccc!version.txt","percent":100})"
                  "\nnot a record\n");
    const std::string now = NowUtc();
    const auto report = [&](const char* versionFile, const char* outcome, const char* reason, const char* channel) {
      return R"({"time":")" + now + R"(","install":"","platform":"android","channel":")" + channel +
             R"(","versionFile":")" + versionFile + R"(","outcome":")" + outcome + R"(","reason":")" + reason +
             R"(","bytes":10,"seconds":1.5})" + "\n";
    };
    dir.WriteFile("cdn/reports/" + now.substr(0, 10) + ".jsonl",
                  report("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt", "installed", "", "") +
                      report("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt", "installed", "", "") +
                      report("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt", "fell_back", "entry module failed", "") +
                      report("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb!version.txt", "refused",
                             "<script>alert(1)</script> bad \\\"signature\\\"", "") +
                      report("cccccccccccccccccccccccccccccccc!version.txt", "installed", "", "/staging"));
  }

  void Start(std::vector<std::string> extra, const std::string& listen = "127.0.0.1:0") {
    std::vector<std::string> argv = {HOLDFASTS_SERVER_EXE, "--cdn",       (dir / "cdn").string(), "--listen",
                                     listen,               "--port-file", (dir / "port").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process = std::make_unique<ChildProcess>(argv, dir / "stdout.log", dir / "stderr.log");
    ASSERT_TRUE(holdfasts::test::WaitForFile(dir / "port")) << ReadFileText(dir / "stderr.log");
    port = std::stoi(ReadFileText(dir / "port"));
  }

  RawHttpResponse Get(const std::string& target, const std::string& headers = "", const char* method = "GET") {
    return RawHttpExchange(port, std::string(method) + " " + target + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n" +
                                     headers + "\r\n");
  }

  std::string AccessLog() {
    process->Terminate();
    return ReadFileText(dir / "stdout.log");
  }

  TempDir dir{"dashboard"};
  std::unique_ptr<ChildProcess> process;
  int port = 0;
};

// Who gets what: each row starts a server and asks for the page with some credentials.
TEST_F(DashboardRunTest, AccessRules) {
  const std::string bearer = std::string("Authorization: Bearer ") + kToken + "\r\n";
  const struct {
    const char* name;
    std::vector<std::string> flags;
    std::string listen;
    std::string target;
    std::string headers;
    int status;
  } cases[] = {
      {"no --dashboard", {}, "127.0.0.1:0", "/dashboard/", "", 404},
      {"no --dashboard, login", {}, "127.0.0.1:0", "/dashboard/login?token=x", "", 404},
      {"loopback, no token", {"--dashboard"}, "127.0.0.1:0", "/dashboard/", "", 200},
      {"loopback, the style sheet", {"--dashboard"}, "127.0.0.1:0", "/dashboard/page.css", "", 200},
      {"loopback, unknown path", {"--dashboard"}, "127.0.0.1:0", "/dashboard/nothing", "", 404},
      {"every address, no token", {"--dashboard"}, "0.0.0.0:0", "/dashboard/", "", 401},
      {"every address, no token, login", {"--dashboard"}, "0.0.0.0:0", "/dashboard/login?token=x", "", 401},
      {"token, none sent", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0", "/dashboard/", "", 401},
      {"token, the script without it", {"--dashboard", "--dashboard-token", kToken}, "127.0.0.1:0", "/dashboard/page.js", "", 401},
      {"token, a wrong bearer", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0", "/dashboard/",
       "Authorization: Bearer s3cret-Token_0123456780\r\n", 401},
      {"token, the token as a cookie", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0", "/dashboard/",
       std::string("Cookie: holdfasts_dashboard=") + kToken + "\r\n", 401},
      {"token, the bearer", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0", "/dashboard/", bearer, 200},
      {"token, a wrong login", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0",
       "/dashboard/login?token=s3cret-Token_0123456780", "", 401},
      {"token, bearer, unknown path", {"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0", "/dashboard/x", bearer, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "port");
    Start(c.flags, c.listen);
    const RawHttpResponse r = Get(c.target, c.headers);
    EXPECT_EQ(r.status, c.status) << r.head << r.body;
    if (c.status == 401) {
      EXPECT_NE(r.head.find("WWW-Authenticate: Bearer"), std::string::npos) << r.head;
    }
    process->Terminate();
  }
  // Read-only: nothing but GET and HEAD.
  std::filesystem::remove(dir / "port");
  Start({"--dashboard"});
  EXPECT_EQ(Get("/dashboard/", "Content-Length: 0\r\n", "POST").status, 405);
  // A channel may still be called "dashboard": its reports are taken as any channel's.
  const std::string report = R"({"install":"","platform":"android","channel":"","versionFile":"a!version.txt",)"
                             R"("outcome":"installed","reason":"","bytes":1,"seconds":1})";
  EXPECT_EQ(Get("/dashboard/service/report", "Content-Length: " + std::to_string(report.size()) + "\r\n\r\n" + report,
                "POST").status,
            204);
}

// The login sets an HttpOnly, SameSite=Strict cookie that is not the token and lets the browser in;
// the access log names the login without its query, so the token is written nowhere.
TEST_F(DashboardRunTest, LoginCookieAndTheAccessLog) {
  Start({"--dashboard", "--dashboard-token", kToken}, "0.0.0.0:0");
  const RawHttpResponse login = Get(std::string("/dashboard/login?token=") + kToken);
  ASSERT_EQ(login.status, 303) << login.head;
  EXPECT_NE(login.head.find("Location: /dashboard/"), std::string::npos) << login.head;
  const size_t at = login.head.find("Set-Cookie: ");
  ASSERT_NE(at, std::string::npos) << login.head;
  const std::string cookie = login.head.substr(at + 12, login.head.find("\r\n", at) - at - 12);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find(kToken), std::string::npos) << cookie;
  const std::string pair = cookie.substr(0, cookie.find(';'));
  EXPECT_EQ(Get("/dashboard/", "Cookie: other=1; " + pair + "\r\n").status, 200);
  EXPECT_EQ(Get("/dashboard/", "Cookie: " + pair + "0\r\n").status, 401);

  const std::string log = AccessLog();
  EXPECT_NE(log.find("/dashboard/login?(withheld)"), std::string::npos) << log;
  EXPECT_EQ(log.find(kToken), std::string::npos) << log;
  EXPECT_EQ(ReadFileText(dir / "stderr.log").find(kToken), std::string::npos);
}

// The page shows per platform and channel what is served and to what share, the history and the
// reports per version; the history's label and the report's reason come out as text, never markup,
// and the page allows no script but its own.
TEST_F(DashboardRunTest, PageShowsTheTreeEscaped) {
  Start({"--dashboard"});
  const RawHttpResponse page = Get("/dashboard/");
  ASSERT_EQ(page.status, 200) << page.head;
  EXPECT_NE(page.head.find("Content-Type: text/html"), std::string::npos) << page.head;
  EXPECT_NE(page.head.find("script-src 'self'"), std::string::npos) << page.head;
  const std::string& html = page.body;
  for (const char* part : {"Android", "staging channel", ">25%</span> of installs; the others keep",
                           "<b>1.0.1</b>", "<b>1.0.3</b>", "1.0.2&lt;i&gt;x&lt;/i&gt;",
                           "&lt;script&gt;alert(1)&lt;/script&gt; bad &quot;signature&quot;", "entry module failed",
                           "Last 24 hours: <span class=\"installed\">2 installed</span>",
                           "<td class=\"n installed\">2</td>", "<svg", "1 of 4 lines are not release records"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<i>x"), std::string::npos);
  // The staging report counts on the staging channel only.
  const size_t staging = html.find("staging channel");
  EXPECT_NE(html.find("Last 24 hours: <span class=\"installed\">1 installed</span>", staging), std::string::npos);
}

}  // namespace

// TLS: the facility trusts the configured CA file and refuses servers it cannot verify.
#include <gtest/gtest.h>

#include "engine/net/http.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace nuvo {
namespace {

using holdfasts::test::TempDir;
using holdfasts::test::TestCertificates;
using holdfasts::test::TestHttpServer;
using namespace std::chrono_literals;

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certs = TestCertificates::Generate(dir.Path(), "server");
    other = TestCertificates::Generate(dir.Path(), "other");
    server = std::make_unique<TestHttpServer>(certs);
    server->Routes().Get("/secret", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("over tls", "text/plain");
    });
    server->Start();
  }
  void TearDown() override { Http::SetCaFile({}); }

  TempDir dir;
  TestCertificates certs;
  TestCertificates other;
  std::unique_ptr<TestHttpServer> server;
};

// With the server's CA trusted the answer arrives, and the connection is reused for the next request.
TEST_F(HttpsTest, TrustedCaIsAccepted) {
  Http::SetCaFile(certs.caFile);
  for (int i = 0; i < 3; ++i) {
    auto request = Http::Get(server->Url("/secret"));
    ASSERT_TRUE(Http::WaitFor(*request, 10s));
    EXPECT_EQ(request->StatusCode(), 200) << request->Error();
    EXPECT_EQ(request->Text(), "over tls");
  }
  EXPECT_EQ(server->ConnectionCount(), 1u);
}

// The system's store (which does not hold the test CA) and another CA are each refused as network
// errors before any request reaches the server.
TEST_F(HttpsTest, UnverifiedServersAreRefused) {
  for (const auto& caFile : {std::filesystem::path(), other.caFile}) {
    Http::SetCaFile(caFile);
    auto request = Http::Get(server->Url("/secret"));
    ASSERT_TRUE(Http::WaitFor(*request, 10s));
    EXPECT_TRUE(request->IsNetworkError()) << caFile;
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_TRUE(request->Text().empty());
    EXPECT_FALSE(request->Error().empty());
  }
  EXPECT_EQ(server->RequestCount(), 0u);
}

// A request made over https follows a redirect to https, never one down to plain http.
TEST_F(HttpsTest, RedirectsNeverDowngrade) {
  TestHttpServer plain;
  plain.Routes().Get("/secret", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
  plain.Start();
  TestHttpServer tls(certs);
  tls.Routes().Get("/up", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(tls.Url("/moved")); });
  tls.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_content("over tls", "text/plain"); });
  tls.Routes().Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain.Url("/secret")); });
  // Each answer closes its connection, so stopping the server waits for no idle kept-alive one.
  tls.Routes().set_post_routing_handler([](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
  tls.Start();
  Http::SetCaFile(certs.caFile);
  auto up = Http::Get(tls.Url("/up"));
  auto down = Http::Get(tls.Url("/down"));
  ASSERT_TRUE(Http::WaitFor(*up, 10s) && Http::WaitFor(*down, 10s));
  EXPECT_EQ(up->Text(), "over tls");
  EXPECT_TRUE(down->IsNetworkError());
  EXPECT_FALSE(down->Succeeded());
  EXPECT_EQ(plain.RequestCount(), 0u);
}

}  // namespace
}  // namespace nuvo

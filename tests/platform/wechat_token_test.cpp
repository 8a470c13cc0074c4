// The WeChat code and refresh exchanges against a loopback HTTPS token endpoint with a generated
// CA: the three outcomes, the stored texts, the percent-encoded query, and no code, token or
// secret in any log line.

#include <mutex>

#include "engine/bridge/java_vm.h"
#include "engine/net/http.h"
#include "platform_fixture.h"
#include "tests/support/test_http_server.h"

namespace platform_test {
namespace {

constexpr const char* kAppId = "wx0123456789abcdef";
constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

class WeChatTokenTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    server.Routes().Get(R"(/sns/oauth2/(access_token|refresh_token))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(mutex);
                          paths.push_back(req.path);
                          queries.push_back(req.params);
                          res.status = status;
                          res.set_content(body, "application/json");
                        });
    server.Start();
    nuvo::Http::SetCaFile(certificates.caFile);
    services.wechatAppId = kAppId;
    services.wechatAppSecret = kSecret;
    services.wechatOAuthUrl = server.Url();
    ApplySettings();
  }
  void TearDown() override {
    server.Stop();
    nuvo::Http::SetCaFile({});
    PlatformTest::TearDown();
  }

  void Answer(int httpStatus, std::string text) {
    std::lock_guard lock(mutex);
    status = httpStatus;
    body = std::move(text);
  }
  // Runs the chunk and frames until the scripts saw `count` callbacks.
  std::vector<std::string> Exchange(const std::string& chunk, std::size_t count = 1) {
    const std::size_t before = ScriptCalls().size();
    Eval(chunk);
    EXPECT_TRUE(ScriptCallsReach(before + count)) << chunk;
    const std::vector<std::string> all = ScriptCalls();
    return {all.begin() + static_cast<long>(before), all.end()};
  }
  // No log line shows any of these texts.
  void ExpectNoLineShows(const std::vector<std::string>& secrets) {
    for (const auto& [type, line] : lines)
      for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  holdfasts::test::TempDir certDir{"wechat-certs"};
  holdfasts::test::TestCertificates certificates = holdfasts::test::TestCertificates::Generate(certDir.Path());
  holdfasts::test::TestHttpServer server{certificates};
  std::mutex mutex;
  int status = 200;
  std::string body;
  std::vector<std::string> paths;
  std::vector<httplib::Params> queries;
};

std::string Param(const httplib::Params& params, const std::string& key) {
  const auto it = params.find(key);
  return it == params.end() ? "(absent)" : it->second;
}

// The whole WeChat road: the kit's code (holding "&", "#" and "=") comes back as a native message,
// is exchanged in a code exchange whose query carries it intact, and the scripts get the open id,
// the token and the refresh token, which the getters return too.
TEST_F(WeChatTokenTest, CodeExchangeFromTheKitsCode) {
  const std::string code = "c0de&x=1#frag";
  SetKitAnswer("wechat_code", code);
  StartedHub();
  Answer(200, R"({"access_token":"AT-secret-1","expires_in":7200,"refresh_token":"RT-secret-1","openid":"oid-1","scope":"snsapi_userinfo","unionid":"u"})");
  EXPECT_EQ(Exchange("hub:WeChatLogin('default')"),
            (std::vector<std::string>{"OnGetTokenInfo(oid-1, AT-secret-1, RT-secret-1)"}));
  ASSERT_EQ(paths, (std::vector<std::string>{"/sns/oauth2/access_token"}));
  EXPECT_EQ(Param(queries[0], "appid"), kAppId);
  EXPECT_EQ(Param(queries[0], "secret"), kSecret);
  EXPECT_EQ(Param(queries[0], "code"), code);
  EXPECT_EQ(Param(queries[0], "grant_type"), "authorization_code");
  EXPECT_EQ(queries[0].size(), 4u);
  EXPECT_EQ(Eval("return hub:GetToken() .. ' ' .. hub:GetOpenId() .. ' ' .. hub:GetRefreshToken()").AsString(),
            "AT-secret-1 oid-1 RT-secret-1");
  EXPECT_EQ(CountInfo("---------GetTokenFromServer:-------------"), 1);
  EXPECT_EQ(CountInfo("---------get token succ:-------------default"), 1);
  ExpectNoLineShows({code, "c0de", kSecret, "AT-secret-1", "RT-secret-1"});
}

// WeChatLogin with any other text (an empty one too) is a refresh exchange with that text, without
// the secret; success stores and passes "refresh" as the refresh token.
TEST_F(WeChatTokenTest, RefreshExchange) {
  StartedHub();
  EXPECT_TRUE(Eval("return hub:GetToken() == nil and hub:GetRefreshToken() == nil").AsBoolean());
  Answer(200, R"({"access_token":"AT-2","refresh_token":"RT-new","openid":"oid-2"})");
  EXPECT_EQ(Exchange("hub:WeChatLogin('RT-stored+/=')"), (std::vector<std::string>{"OnGetTokenInfo(oid-2, AT-2, refresh)"}));
  EXPECT_EQ(Exchange("hub:WeChatLogin('')"), (std::vector<std::string>{"OnGetTokenInfo(oid-2, AT-2, refresh)"}));
  ASSERT_EQ(paths, (std::vector<std::string>{"/sns/oauth2/refresh_token", "/sns/oauth2/refresh_token"}));
  EXPECT_EQ(Param(queries[0], "refresh_token"), "RT-stored+/=");
  EXPECT_EQ(Param(queries[0], "grant_type"), "refresh_token");
  EXPECT_EQ(Param(queries[0], "secret"), "(absent)");
  EXPECT_EQ(Param(queries[1], "refresh_token"), "");
  EXPECT_EQ(Eval("return hub:GetRefreshToken()").AsString(), "refresh");
  EXPECT_EQ(CountInfo("---------get token succ:-------------refresh"), 2);
  EXPECT_FALSE(nuvo::JavaVm::IsCreated());  // no bridge call: the JVM was never needed
  ExpectNoLineShows({"RT-stored", "AT-2", "RT-new", kSecret});
}

// The failures: the failure text first and two empty texts, the stored tokens left as they were.
TEST_F(WeChatTokenTest, FailuresKeepTheStoredTokens) {
  StartedHub();
  Answer(200, R"({"access_token":"AT-ok","refresh_token":"RT-ok","openid":"oid-ok"})");
  Exchange("hub:GetTokenFromServer('code-ok')");
  struct Case {
    int status;
    const char* body;
    const char* callback;
    const char* line;  // the start of the information line
  };
  const Case cases[] = {
      {200, R"({"errcode":40029,"errmsg":"invalid code"})", "OnGetTokenInfo(get token error, , )",
       "---------token error sever:-------------invalid code"},
      {200, R"({"errmsg":"code been used"})", "OnGetTokenInfo(get token error, , )",
       "---------token error sever:-------------code been used"},
      {200, "<html>busy</html>", "OnGetTokenInfo(get token error, , )", "---------token error sever:-------------"},
      {200, "[1, 2]", "OnGetTokenInfo(get token error, , )", "---------token error sever:-------------"},
      {500, "{}", "OnGetTokenInfo(network error, , )", "---------token error WWW:-------------HTTP 500"},
  };
  for (const Case& c : cases) {
    Answer(c.status, c.body);
    lines.clear();
    EXPECT_EQ(Exchange("hub:GetTokenFromServer('code-bad')"), (std::vector<std::string>{c.callback})) << c.body;
    bool logged = false;
    for (const auto& [type, line] : lines) logged = logged || line.rfind(c.line, 0) == 0;
    EXPECT_TRUE(logged) << c.line;
    ExpectNoLineShows({"code-bad", kSecret});
  }
  EXPECT_EQ(Eval("return hub:GetToken() .. hub:GetOpenId() .. hub:GetRefreshToken()").AsString(), "AT-okoid-okRT-ok");

  // An answer without errmsg is a success even with errcode; a key it lacks reaches the scripts as
  // nil (absent), as the getters give it, and an empty one as "".
  Answer(200, R"({"errcode":0,"access_token":"AT-3","openid":"oid-3"})");
  EXPECT_EQ(Exchange("hub:GetTokenFromServer('code-3')"), (std::vector<std::string>{"OnGetTokenInfo(oid-3, AT-3, nil)"}));
  EXPECT_TRUE(Eval("return hub:GetRefreshToken() == nil").AsBoolean());
  Answer(200, R"({"refresh_token":""})");
  EXPECT_EQ(Exchange("hub:GetTokenFromServer('code-4')"), (std::vector<std::string>{"OnGetTokenInfo(nil, nil, )"}));
}

// A one-letter refresh token is hidden where it stands as a value, not inside the words of the
// server's errmsg.
TEST_F(WeChatTokenTest, AOneLetterTokenLeavesTheErrmsgReadable) {
  StartedHub();
  Answer(200, R"({"errcode":40030,"errmsg":"invalid refresh_token e, hint: [e]"})");
  EXPECT_EQ(Exchange("hub:WeChatLogin('e')"), (std::vector<std::string>{"OnGetTokenInfo(get token error, , )"}));
  EXPECT_EQ(CountInfo("---------token error sever:-------------invalid refresh_token ***, hint: [***]"), 1);
}

// No server: a network error, logged with the transfer's error text (never the address's query).
TEST_F(WeChatTokenTest, NetworkFailure) {
  StartedHub();
  server.Stop();
  EXPECT_EQ(Exchange("hub:GetTokenFromServer('net&code#1')"), (std::vector<std::string>{"OnGetTokenInfo(network error, , )"}));
  bool logged = false;
  for (const auto& [type, line] : lines) logged = logged || line.rfind("---------token error WWW:-------------", 0) == 0;
  EXPECT_TRUE(logged);
  ExpectNoLineShows({"net&code#1", "net%26code%231", kSecret});
}

// "cancel" calls OnCancelLogin and nothing else: no request, no OnGetTokenInfo.
TEST_F(WeChatTokenTest, CancelledAuthorization) {
  SetKitAnswer("wechat_code", "cancel");
  StartedHub();
  EXPECT_EQ(Exchange("hub:WeChatLogin('default')"), (std::vector<std::string>{"OnCancelLogin()"}));
  Frames(5);
  EXPECT_EQ(ScriptCalls().size(), 1u);
  EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace platform_test

// The platform settings, the token exchange addresses and the answer record.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/login_info.h"
#include "platform/platform_settings.h"
#include "platform/wechat_oauth.h"

namespace {

using nlohmann::ordered_json;

// The sections are read; the secret comes from the environment when it is set there.
TEST(PlatformSettingsTest, ReadsTheSectionsAndTheSecretFromTheEnvironment) {
  // Covers three things Read has to reshape: a trailing slash on the address, a nested object
  // inside the kits section, and numbers written both as integers and as a fraction.
  const ordered_json json = ordered_json::parse(R"({
    "wechat": {"app_id": "wx0123456789abcdef", "app_secret": "from-file", "oauth_url": "https://127.0.0.1:8443/"},
    "desktop_kits": {"wechat_code": "abc", "channel": "渠道", "throw": {"GetPf": "down"}},
    "location": {"source": "fixed", "start_seconds": 2, "latitude": 31.5, "timestamp": 1700000000}})");
  // Cleared first, because a value inherited from the shell running the tests would win over
  // "from-file" below.
  unsetenv(PlatformSettings::kSecretVariable);
  PlatformSettings fromFile;
  nuvo::LocationSource location;
  // Read reports through its return value: an empty text means success, anything else is the error
  // message.
  EXPECT_EQ(PlatformSettings::Read(json, fromFile, location), "");
  EXPECT_EQ(fromFile.wechatAppId, "wx0123456789abcdef");
  EXPECT_EQ(fromFile.wechatAppSecret, "from-file");
  // The trailing slash is gone: the exchange addresses append "/sns/..." to this base, so keeping
  // it would double the slash.
  EXPECT_EQ(fromFile.wechatOAuthUrl, "https://127.0.0.1:8443");
  // Nested kit answers are flattened with a dot, so {"throw": {"GetPf": "down"}} becomes the key
  // "throw.GetPf". The map sorts its keys, so their order in the JSON does not matter.
  EXPECT_EQ(fromFile.kitAnswers, (std::map<std::string, std::string>{
                                              {"channel", "渠道"}, {"throw.GetPf", "down"}, {"wechat_code", "abc"}}));
  EXPECT_EQ(location.startSeconds, 2);
  // 31.5 is exact in binary floating point, so comparing for equality is sound here.
  EXPECT_EQ(location.reading.latitude, 31.5f);
  EXPECT_EQ(location.reading.timestamp, 1700000000);

  // The same JSON still holds "from-file", so the result shows that the environment takes
  // precedence over the file.
  setenv(PlatformSettings::kSecretVariable, "from-env", 1);
  PlatformSettings fromEnv;
  nuvo::LocationSource envLocation;
  EXPECT_EQ(PlatformSettings::Read(json, fromEnv, envLocation), "");
  EXPECT_EQ(fromEnv.wechatAppSecret, "from-env");
  // The environment belongs to the whole process; a leftover value would reach later tests in the
  // same run.
  unsetenv(PlatformSettings::kSecretVariable);

  // No section is required: an empty object reads without error and leaves the defaults in place.
  PlatformSettings defaults;
  nuvo::LocationSource defaultLocation;
  EXPECT_EQ(PlatformSettings::Read(ordered_json::object(), defaults, defaultLocation), "");
  EXPECT_EQ(defaults.wechatOAuthUrl, "https://api.weixin.qq.com");
  EXPECT_TRUE(defaultLocation.enabledByUser);
}

// A wrong value names its key and never shows the value (it may be the secret).
TEST(PlatformSettingsTest, WrongValuesAreNamed) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"wechat": "x"})", "\"wechat\" must be an object"},
      {R"({"wechat": {"app_secret": 42}})", "\"wechat.app_secret\" must be a text"},
      {R"({"wechat": {"oauth_url": "api.weixin.qq.com"}})", "\"wechat.oauth_url\" must be an https:// address"},
      {R"({"desktop_kits": {"channel": 1}})", "\"desktop_kits.channel\" must be a text"},
      {R"({"location": {"source": "moon"}})", "\"location.source\" must be disabled, never-ready, failing or fixed"},
      {R"({"location": {"latitude": "north"}})", "\"location.latitude\" must be a number"},
  };
  for (const auto& c : cases) {
    PlatformSettings services;
    nuvo::LocationSource location;
    const std::string error = PlatformSettings::Read(ordered_json::parse(c.json), services, location);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave " << error;
  }
}

// The token exchange carries the secret: https anywhere, plain http only to this machine. A refused
// address is named by its key, never shown.
TEST(PlatformSettingsTest, TheTokenEndpointIsHttpsOrLoopback) {
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://api.weixin.qq.com", true},      {"HTTPS://tokens.example:8443/base", true},
      {"http://127.0.0.1:8080", true},          {"http://127.5.0.1/", true},
      {"http://localhost:9000", true},          {"http://[::1]:9000/x", true},
      {"http://user@127.0.0.1/", true},         {"http://api.weixin.qq.com", false},
      {"http://10.0.0.1:80", false},            {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example", false}, {"http://evil.example/@127.0.0.1", false},
      {"http://[::2]/", false},                 {"ftp://127.0.0.1/", false},
      {"https://", false},
  };
  for (const auto& c : cases) {
    PlatformSettings services;
    nuvo::LocationSource location;
    const ordered_json settings = {{"wechat", {{"oauth_url", c.url}}}};
    const std::string error = PlatformSettings::Read(settings, services, location);
    EXPECT_EQ(error.empty(), c.accepted) << c.url << " gave " << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("\"wechat.oauth_url\""), std::string::npos) << error;
      if (std::string(c.url) != "https://") {
        EXPECT_EQ(error.find(c.url), std::string::npos) << error;
      }
    }
  }
}

// Query values are percent-encoded, so a code holding "&", "#" or "=" stays one value.
TEST(WeChatOAuthTest, AddressesEncodeEveryValue) {
  // Traced: "&" gives %26, "#" %23, "=" %3D, the space %20 rather than "+", "/" %2F, and "ü" its
  // two UTF-8 bytes %C3%BC.
  EXPECT_EQ(WeChatOAuth::CodeExchangeUrl("https://h", "wx01", "s3cr", "a&b#c=d e/ü"),
            "https://h/sns/oauth2/access_token?appid=wx01&secret=s3cr&code=a%26b%23c%3Dd%20e%2F%C3%BC"
            "&grant_type=authorization_code");
  // A bare "+" in a query is commonly decoded as a space, which would change the token, hence %2B.
  // Unlike the code exchange, this address carries no secret.
  EXPECT_EQ(WeChatOAuth::RefreshExchangeUrl("https://h", "wx01", "r+t"),
            "https://h/sns/oauth2/refresh_token?appid=wx01&grant_type=refresh_token&refresh_token=r%2Bt");
}

// A missing key is absent, not empty; numbers keep their text; a body that is no object gives nothing.
TEST(LoginInfoTest, AbsentIsNotEmpty) {
  const auto info = LoginInfo::FromJson(R"({"access_token":"","errcode":40029,"expires_in":7200})");
  // Must stop the test on failure, since the lines below dereference the optional.
  ASSERT_TRUE(info.has_value());
  // An empty optional never equals a text, so this also proves the key was seen as present.
  EXPECT_EQ(info->access_token, "");
  EXPECT_FALSE(info->errmsg.has_value());
  EXPECT_FALSE(info->openid.has_value());
  EXPECT_EQ(info->errcode, "40029");
  EXPECT_EQ(info->expires_in, "7200");
  // Both kinds of failure end the same way: valid JSON that is no object, and text that does not
  // parse, such as an HTML page or a truncated answer. Neither may throw.
  for (const char* body : {"", "null", "[]", "\"text\"", "<html>", "{\"a\":"})
    EXPECT_FALSE(LoginInfo::FromJson(body).has_value()) << body;
}

}  // namespace

#pragma once
// The addresses of the two WeChat OAuth2 token exchanges. Every query value is percent-encoded, so
// that a code or refresh token holding "&", "#" or "=" cannot change the request.

#include <string>
#include <string_view>

class WeChatOAuth {
 public:
  static constexpr const char* kAccessTokenPath = "/sns/oauth2/access_token";
  static constexpr const char* kRefreshTokenPath = "/sns/oauth2/refresh_token";

  // base + "/sns/oauth2/access_token?appid=…&secret=…&code=…&grant_type=authorization_code"
  static std::string CodeExchangeUrl(std::string_view base, std::string_view appId, std::string_view appSecret,
                                     std::string_view code);
  // base + "/sns/oauth2/refresh_token?appid=…&grant_type=refresh_token&refresh_token=…" (no secret)
  static std::string RefreshExchangeUrl(std::string_view base, std::string_view appId, std::string_view refreshToken);

  // Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as %XX.
  static std::string PercentEncode(std::string_view value);
};

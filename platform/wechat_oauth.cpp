/*
 * Builds the addresses that trade a login code or refresh token for WeChat tokens; it only joins
 * strings and sends nothing.
 */
#include "platform/wechat_oauth.h"

#include "engine/net/uri_data.h"

std::string WeChatOAuth::PercentEncode(std::string_view value) { return nuvo::UriData::Escape(value); }

std::string WeChatOAuth::CodeExchangeUrl(std::string_view base, std::string_view appId, std::string_view appSecret,
                                         std::string_view code) {
  // Only the values are escaped: a code "a&b" becomes "a%26b". The path starts with "/", so base
  // should not end in one.
  return std::string(base) + kAccessTokenPath + "?appid=" + PercentEncode(appId) + "&secret=" +
         PercentEncode(appSecret) + "&code=" + PercentEncode(code) + "&grant_type=authorization_code";
}

std::string WeChatOAuth::RefreshExchangeUrl(std::string_view base, std::string_view appId,
                                            std::string_view refreshToken) {
  return std::string(base) + kRefreshTokenPath + "?appid=" + PercentEncode(appId) +
         "&grant_type=refresh_token&refresh_token=" + PercentEncode(refreshToken);
}

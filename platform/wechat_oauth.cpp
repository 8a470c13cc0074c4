#include "platform/wechat_oauth.h"

std::string WeChatOAuth::PercentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string WeChatOAuth::CodeExchangeUrl(std::string_view base, std::string_view appId, std::string_view appSecret,
                                         std::string_view code) {
  return std::string(base) + kAccessTokenPath + "?appid=" + PercentEncode(appId) + "&secret=" +
         PercentEncode(appSecret) + "&code=" + PercentEncode(code) + "&grant_type=authorization_code";
}

std::string WeChatOAuth::RefreshExchangeUrl(std::string_view base, std::string_view appId,
                                            std::string_view refreshToken) {
  return std::string(base) + kRefreshTokenPath + "?appid=" + PercentEncode(appId) +
         "&grant_type=refresh_token&refresh_token=" + PercentEncode(refreshToken);
}

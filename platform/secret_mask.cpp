#include "platform/secret_mask.h"

#include <algorithm>
#include <cctype>

#include "platform/wechat_oauth.h"

namespace {

// Letters, digits, "_" and the bytes of non-ASCII characters continue a word.
bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) != 0 || byte == '_';
}

// True when text[at, at + length) has no word byte on either side.
bool StandsAlone(std::string_view text, std::size_t at, std::size_t length) {
  const bool startsClean = at == 0 || !IsWordByte(text[at - 1]) || !IsWordByte(text[at]);
  const std::size_t end = at + length;
  const bool endsClean = end == text.size() || !IsWordByte(text[end]) || !IsWordByte(text[end - 1]);
  return startsClean && endsClean;
}

}  // namespace

std::string SecretMask::Masked(std::string_view text, const std::vector<std::string>& secrets) {
  // Marks the bytes to hide first, so that one secret's mask never makes or breaks another's match.
  std::vector<bool> hidden(text.size(), false);
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    const bool isShort = secret.size() < kShortSecret;
    for (const std::string& form : {secret, WeChatOAuth::PercentEncode(secret)}) {
      for (auto at = text.find(form); at != std::string_view::npos; at = text.find(form, at + 1)) {
        if (isShort && !StandsAlone(text, at, form.size())) continue;
        std::fill_n(hidden.begin() + static_cast<long>(at), form.size(), true);
      }
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!hidden[i]) {
      out += text[i];
    } else if (i == 0 || !hidden[i - 1]) {
      out += kMask;
    }
  }
  return out;
}

/*
 * Splits a message address into scheme, path and named arguments. Parse cuts the raw text at its
 * separators first and decodes each piece afterwards, so an escaped %26 or %3D stays part of a
 * value. Decode turns percent escapes into bytes and passes the whole through AsUtf8, so what it
 * returns is valid UTF-8 whatever bytes the escapes gave.
 */
#include "engine/webview/web_message.h"

#include <cstdint>

namespace nuvo {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes read as UTF-8: a byte that starts no valid sequence becomes U+FFFD.
std::string AsUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    std::size_t length = b[i] < 0x80 ? 1 : (b[i] >> 5) == 0x6 ? 2 : (b[i] >> 4) == 0xE ? 3 : (b[i] >> 3) == 0x1E ? 4 : 0;
    bool valid = length != 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) valid = (b[i + k] & 0xC0) == 0x80;
    if (valid && length > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
      std::uint32_t cp = b[i] & (0xFF >> (length + 1));
      // For E2 82 AC the lead byte gives 0x2, then cp becomes 0x82 and 0x20AC, which is above the
      // 0x800 a three-byte form needs.
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
      static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= kLeast[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (valid) {
      out.append(bytes, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // One byte only, so the next may start a character: C3 41 gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string WebMessage::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A % without two hex digits after it is kept as it is: "100%" stays "100%".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return AsUtf8(out);
}

std::optional<WebMessage> WebMessage::Parse(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  WebMessage message;
  message.text = std::string(url);
  message.scheme = std::string(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (rest.starts_with("//")) rest.remove_prefix(2);
  // The fragment goes first, so a '?' inside it starts no query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string_view query;
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  message.path = Decode(rest);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string name = Decode(pair.substr(0, eq));
    // "a=1&a=2" keeps 2, "flag" gives an empty value and "a=b=c" gives "b=c".
    message.args[name] = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
  }
  return message;
}

}  // namespace nuvo

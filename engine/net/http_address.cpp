#include "engine/net/http_address.h"

#include <cctype>

namespace nuvo {
namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// "scheme:" at the start of `text`, as RFC 3986 spells a scheme.
bool HasScheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  // A character outside the scheme set ends the search: "a/b:c" stops at the slash and counts as
  // relative.
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

std::optional<HttpAddress> HttpAddress::Parse(std::string_view url) {
  if (!StartsWithIgnoreCase(url, "http://")) return std::nullopt;
  // Covers the whole address, fragment included, so no space or line break can end up in a request
  // line or Host header built from it.
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return std::nullopt;
  std::string_view rest = url.substr(7);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

  HttpAddress address;
  std::string_view portText;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    // A bracket that closes at index 1 is "[]", an empty host.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    address.host = std::string(authority.substr(1, close - 1));
    address.ipv6 = true;
    // Checks the characters only, not the IPv6 grammar.
    for (const char c : address.host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else {
    const std::size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      // A second colon stays in the port text, so "a:1:2" fails the digit check below.
      portText = authority.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    }
    if (address.host.empty()) return std::nullopt;
    for (const char c : address.host)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return std::nullopt;
  }
  if (!portText.empty()) {
    // Five digits reach 99999 at most, so `port` cannot overflow before the range check.
    if (portText.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    address.port = port;
  }
  const std::size_t fragment = rest.find('#');
  std::string_view target = rest.substr(0, fragment);
  // "?x=1" becomes "/?x=1", and an empty target becomes "/".
  address.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  return address;
}

std::string HttpAddress::HostHeader() const {
  std::string text = ipv6 ? "[" + host + "]" : host;
  if (port != 80) text += ":" + std::to_string(port);
  return text;
}

std::string HttpAddress::Endpoint() const { return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port); }

std::string HttpAddress::Join(std::string_view base, std::string_view location) {
  if (HasScheme(location)) return std::string(location);
  const std::size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(location);
  if (location.starts_with("//")) return std::string(base.substr(0, schemeEnd + 1)) + std::string(location);
  const std::size_t pathStart = base.find_first_of("/?#", schemeEnd + 3);
  const std::string_view origin = base.substr(0, pathStart);
  std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : base.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) path = "/";
  if (location.starts_with("/")) return std::string(origin) + std::string(location);
  if (location.empty() || location.starts_with("?") || location.starts_with("#"))
    return std::string(origin) + std::string(path) + std::string(location);
  return std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) + std::string(location);
}

}  // namespace nuvo

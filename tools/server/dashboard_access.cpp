/*
 * Decides whether a request may see the dashboard, keeping digests instead of the token. The
 * constructor derives two of them, one to check a presented token and one that serves as the
 * session cookie's value. Check tries the Authorization header first and then the cookies;
 * SessionCookie issues the value that Check later accepts.
 */
#include "tools/server/dashboard_access.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdio>

namespace holdfasts::server {
namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

DashboardAccess::DashboardAccess(std::string token, bool loopbackBind) : loopbackBind_(loopbackBind) {
  if (token.empty()) return;
  token_ = Hash(token);
  // The added text makes the cookie's value differ from the token's own digest. It depends on the
  // token alone, so cookies outlive a restart with the same token and stop working once the token
  // changes.
  session_ = Hash("holdfasts dashboard session\n" + token);
}

DashboardAccess::Digest DashboardAccess::Hash(std::string_view text) {
  Digest digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return digest;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, and hashing first gives inputs of
// any length the same 32 bytes to compare.
bool DashboardAccess::SameDigest(const Digest& a, const Digest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string DashboardAccess::SessionValue() const { return Hex(session_.data(), session_.size()); }

bool DashboardAccess::IsToken(std::string_view presented) const {
  return token_ && SameDigest(Hash(presented), *token_);
}

DashboardAccess::Verdict DashboardAccess::Check(std::string_view authorization, std::string_view cookie) const {
  // An unset token_ means no token was configured, so the bind address alone decides and the
  // headers are not looked at.
  if (!token_) return loopbackBind_ ? Verdict::Allowed : Verdict::NoToken;
  authorization = Trim(authorization);
  // 7 is the length of "Bearer " with its blank. A wrong token here does not end the check: the
  // cookies still get their turn.
  if (authorization.size() > 7 && (authorization.substr(0, 7) == "Bearer " || authorization.substr(0, 7) == "bearer ") &&
      IsToken(Trim(authorization.substr(7))))
    return Verdict::Allowed;
  // Cookie: a=1; holdfasts_dashboard=<value>; b=2
  const std::string session = SessionValue();
  const Digest wanted = Hash(session);
  // Takes one pair per round. In "a=1; holdfasts_dashboard=V" the first is dropped for its name
  // and the second is trimmed and compared. If the name occurs twice, one good value is enough.
  while (!cookie.empty()) {
    const size_t semicolon = cookie.find(';');
    const std::string_view pair = Trim(cookie.substr(0, semicolon));
    cookie = semicolon == std::string_view::npos ? std::string_view() : cookie.substr(semicolon + 1);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || Trim(pair.substr(0, equals)) != kCookieName) continue;
    if (SameDigest(Hash(Trim(pair.substr(equals + 1))), wanted)) return Verdict::Allowed;
  }
  return Verdict::NeedsToken;
}

std::string DashboardAccess::SessionCookie(bool secure) const {
  // With no expiry given, the browser drops the cookie when its session ends. HttpOnly hides it
  // from scripts, and SameSite=Strict keeps it off requests that other sites start.
  return std::string(kCookieName) + "=" + SessionValue() + "; Path=/dashboard; HttpOnly; SameSite=Strict" +
         (secure ? "; Secure" : "");
}

std::string DashboardAccess::TokenProblem(std::string_view token) {
  // An empty token fails here too, so a caller that allows running without one must decide that
  // first.
  if (token.size() < kMinTokenLength)
    return "--dashboard-token needs at least " + std::to_string(kMinTokenLength) +
           " characters (for example the output of: openssl rand -hex 16)";
  // Unsigned, because isalnum is undefined for negative values.
  for (const unsigned char c : token)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '~')
      return "--dashboard-token may hold only letters, digits and - _ . ~ (it travels in an address and a header)";
  return "";
}

// "/dashboard/login?token=T" becomes "/dashboard/login?(withheld)"; a target without "?" is kept
// whole.
std::string DashboardAccess::LoggedTarget(std::string_view target) {
  const size_t query = target.find('?');
  if (query == std::string_view::npos) return std::string(target);
  return std::string(target.substr(0, query)) + "?(withheld)";
}

}  // namespace holdfasts::server

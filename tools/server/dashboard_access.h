#pragma once
// Who may see the release page. Without a token the page is served only when the server listens on a
// loopback address; with one, every request must carry it, as "Authorization: Bearer TOKEN" or as the
// session cookie that "/dashboard/login?token=TOKEN" sets. Tokens and cookies are compared in constant
// time (through their SHA-256, so neither their bytes nor their length show in the timing).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace holdfasts::server {

class DashboardAccess {
 public:
  static constexpr const char* kCookieName = "holdfasts_dashboard";
  // A token is at least this long and made of URL- and header-safe characters.
  static constexpr size_t kMinTokenLength = 16;

  // `token` empty: no token. `loopbackBind`: the server listens on a loopback address only.
  DashboardAccess(std::string token, bool loopbackBind);

  enum class Verdict {
    Allowed,
    NoToken,      // a non-loopback bind without --dashboard-token: nobody is let in
    NeedsToken,   // a token is set and the request carries neither it nor the cookie
  };
  // `authorization` and `cookie`: the request's headers ("" when absent).
  Verdict Check(std::string_view authorization, std::string_view cookie) const;

  // Whether `presented` (the login's query value) is the token; false when there is no token.
  bool IsToken(std::string_view presented) const;
  // The Set-Cookie value after a good login; `secure` adds Secure (the server speaks HTTPS).
  std::string SessionCookie(bool secure) const;

  // "" when `token` may be used, else what is wrong with it (for the command line).
  static std::string TokenProblem(std::string_view token);
  // A dashboard request's target as the access log writes it: the query withheld, since the login's
  // holds the token.
  static std::string LoggedTarget(std::string_view target);

 private:
  using Digest = std::array<unsigned char, 32>;
  static Digest Hash(std::string_view text);
  static bool SameDigest(const Digest& a, const Digest& b);
  // The cookie's value: derived from the token, so the cookie never holds the token itself.
  std::string SessionValue() const;

  std::optional<Digest> token_;
  Digest session_{};
  bool loopbackBind_;
};

}  // namespace holdfasts::server

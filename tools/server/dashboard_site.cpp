/*
 * Answers the requests under "/dashboard" with the rendered release page, its style sheet and
 * script, or a refusal. Serve tests the method first, then lets the login through, then asks
 * DashboardAccess, and only after that looks at the remaining paths. Login trades a good token for
 * the session cookie, which the browser sends with later requests. The order of the tests in Serve
 * is what keeps the content behind the access check.
 */
#include "tools/server/dashboard_site.h"

#include "tools/server/dashboard_assets.h"

namespace holdfasts::server {
namespace {

// Nothing but the server's own style sheet and script; no frames, forms or plug-ins.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'self'; script-src 'self'; img-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

DashboardSite::Answer Text(int status, std::string text) {
  DashboardSite::Answer answer;
  answer.status = status;
  answer.body = std::move(text);
  return answer;
}

}  // namespace

DashboardSite::DashboardSite(std::filesystem::path cdn, DashboardAccess access, bool https)
    : page_(std::move(cdn)), access_(std::move(access)), https_(https) {}

// The slash in the second test keeps out neighbours such as "/dashboards".
bool DashboardSite::Owns(std::string_view path) {
  return path == "/dashboard" || path.starts_with("/dashboard/");
}

// Expects a verdict other than Allowed: whatever is not NoToken gets the text that asks for the
// token.
DashboardSite::Answer DashboardSite::Refused(DashboardAccess::Verdict verdict) {
  Answer answer = Text(401, verdict == DashboardAccess::Verdict::NoToken
                                ? "the release page is served on a loopback address only, unless holdfasts-server "
                                  "runs with --dashboard-token\n"
                                : "the release page needs the dashboard token: send it as \"Authorization: Bearer "
                                  "TOKEN\", or open /dashboard/login?token=TOKEN once in the browser\n");
  // HTTP requires a 401 to name the scheme that the client should use.
  answer.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"holdfasts release page\"");
  return answer;
}

DashboardSite::Answer DashboardSite::Login(std::string_view query) const {
  std::string_view token;
  bool given = false;
  // If "token=" occurs more than once, the last one counts. The value is compared as sent, without
  // percent-decoding, which suits the characters TokenProblem permits, as they need no encoding.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.starts_with("token=")) {
      token = pair.substr(6);
      given = true;
    }
  }
  // 303 sends the browser on with a GET to an address that no longer holds the token.
  Answer answer = Text(303, "");
  answer.headers.emplace_back("Location", "/dashboard/");
  if (given && access_.IsToken(token)) {
    answer.headers.emplace_back("Set-Cookie", access_.SessionCookie(https_));
    return answer;
  }
  // Without a token to check, a loopback server lets everyone in anyway.
  const DashboardAccess::Verdict verdict = access_.Check("", "");
  if (verdict == DashboardAccess::Verdict::Allowed) return answer;
  return Refused(verdict);
}

DashboardSite::Answer DashboardSite::Serve(const Request& request, std::time_t now) const {
  Answer answer;
  if (request.method != "GET" && request.method != "HEAD") {
    answer = Text(405, "the release page is read-only: releases are made with holdfasts-content\n");
    answer.headers.emplace_back("Allow", "GET, HEAD");
  } else if (request.path == "/dashboard/login") {
    // Stands before the access check, since a browser that is logging in has no cookie yet.
    answer = Login(request.query);
  } else if (const auto verdict = access_.Check(request.authorization, request.cookie);
             verdict != DashboardAccess::Verdict::Allowed) {
    answer = Refused(verdict);
  } else if (request.path == "/dashboard") {
    // 308 keeps the method, so a HEAD request stays a HEAD after the redirect.
    answer = Text(308, "");
    answer.headers.emplace_back("Location", "/dashboard/");
  } else if (request.path == "/dashboard/") {
    answer.contentType = "text/html; charset=utf-8";
    // Rendered anew for each request, with `now` supplied by the caller.
    answer.body = page_.Render(now);
    answer.headers.emplace_back("Content-Security-Policy", kPolicy);
  } else if (request.path == "/dashboard/page.css") {
    answer.contentType = "text/css; charset=utf-8";
    answer.body = kDashboardCss;
  } else if (request.path == "/dashboard/page.js") {
    answer.contentType = "text/javascript; charset=utf-8";
    answer.body = kDashboardJs;
  } else {
    // Reached only with access: without it, unknown and existing paths give the same 401.
    answer = Text(404, "not found\n");
  }
  // Added after the branches, so refusals and redirects carry these headers too. no-store keeps
  // the page and the login's cookie out of caches, and no-referrer keeps the login address, which
  // holds the token, from being passed on.
  answer.headers.emplace_back("Cache-Control", "no-store");
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  answer.headers.emplace_back("Referrer-Policy", "no-referrer");
  answer.headers.emplace_back("X-Frame-Options", "DENY");
  return answer;
}

}  // namespace holdfasts::server

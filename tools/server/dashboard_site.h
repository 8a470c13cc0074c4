#pragma once
// The paths under "/dashboard" of holdfasts-server --dashboard: the release page "/dashboard/", its
// built-in style sheet and script, and "/dashboard/login?token=TOKEN", which sets the session cookie.
// Every answer but the login's needs DashboardAccess's consent; all are read-only GETs (HEAD too).

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/server/dashboard_access.h"
#include "tools/server/release_page.h"

namespace holdfasts::server {

class DashboardSite {
 public:
  struct Request {
    std::string_view method;
    std::string_view path;   // decoded
    std::string_view query;  // as sent, after "?"
    std::string_view authorization;
    std::string_view cookie;
  };
  struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond Content-Type
  };

  DashboardSite(std::filesystem::path cdn, DashboardAccess access, bool https);

  // Whether `path` is one of the dashboard's ("/dashboard" and everything below it).
  static bool Owns(std::string_view path);
  Answer Serve(const Request& request, std::time_t now) const;

 private:
  Answer Login(std::string_view query) const;
  static Answer Refused(DashboardAccess::Verdict verdict);

  ReleasePage page_;
  DashboardAccess access_;
  bool https_;
};

}  // namespace holdfasts::server

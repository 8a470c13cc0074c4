#pragma once
// The release page's HTML, made from the CDN tree on each request: per platform and channel what the
// channel serves and to what share of the installs (the endpoint states), the release history
// (releases.jsonl), and from the install reports (reports/<date>.jsonl) the installs, fallbacks and
// refusals per version with a chart of the last 24 hours as inline SVG. Read-only: it writes nothing.
// Every text that came from a file is escaped, so a report's reason cannot add markup to the page.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace holdfasts::server {

class ReleasePage {
 public:
  explicit ReleasePage(std::filesystem::path cdn) : cdn_(std::move(cdn)) {}

  // The whole page as of `now`; files that cannot be read are named in a list of problems on it.
  std::string Render(std::time_t now) const;

  // `text` with & < > " ' written as character references.
  static std::string Escape(std::string_view text);

 private:
  std::filesystem::path cdn_;
};

}  // namespace holdfasts::server

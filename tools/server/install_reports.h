#pragma once
// The install reports hosts POST to "/service/report" (or "/<channel>/service/report"): each valid
// report becomes one line of "reports/<UTC date>.jsonl" in the CDN tree, with the server's receiving
// time in front; a new file begins at midnight UTC. At most 100 reports a second are taken from one
// client address (a carrier's many players share one, but no install reports more than once a start).
// Thread-safe: the server's worker threads share one.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace holdfasts::server {

class InstallReports {
 public:
  static constexpr int kPerAddressPerSecond = 100;
  static constexpr const char* kFolder = "reports";

  explicit InstallReports(std::filesystem::path cdn);
  ~InstallReports();
  InstallReports(const InstallReports&) = delete;
  InstallReports& operator=(const InstallReports&) = delete;

  enum class Result {
    Stored,
    Invalid,  // not a report (`error` says why)
    TooMany,  // over the address's share this second
    Failed,   // the file could not be written (`error` says why)
  };
  // `channel` is the path prefix the report came by ("" for the default channel).
  Result Accept(std::string_view clientAddress, std::string_view channel, std::string_view body, std::string& error);

 private:
  bool OpenToday(std::string& error);

  std::filesystem::path folder_;
  std::mutex mutex_;
  int fd_ = -1;
  std::string day_;  // the date of the open file
  struct Window {
    std::int64_t second = 0;
    int count = 0;
  };
  std::unordered_map<std::string, Window> windows_;
  std::int64_t pruned_ = 0;
};

}  // namespace holdfasts::server

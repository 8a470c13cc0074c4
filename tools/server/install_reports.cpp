/*
 * Parses a posted install report, counts it against its client address and appends it as one JSON
 * line to the file of the current UTC day. Parsing and building the line happen before the mutex
 * is taken; the lock then covers the counting windows, the open descriptor and the write. A report
 * that does not parse returns before it is counted.
 */
#include "tools/server/install_reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/json/json.h"
#include "framework/content_format/install_report.h"
#include "framework/content_format/utc_time.h"

namespace holdfasts::server {

InstallReports::InstallReports(std::filesystem::path cdn) : folder_(std::move(cdn) / kFolder) {}

InstallReports::~InstallReports() {
  if (fd_ >= 0) ::close(fd_);
}

// Runs with mutex_ held by Accept, since it replaces fd_ and day_. A failed open leaves fd_ at -1,
// so the next report tries again.
bool InstallReports::OpenToday(std::string& error) {
  const std::string today = content_format::UtcTime::Text(std::time(nullptr), "%Y-%m-%d");
  if (fd_ >= 0 && today == day_) return true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::filesystem::path file = folder_ / (today + ".jsonl");
  fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  day_ = today;
  return true;
}

InstallReports::Result InstallReports::Accept(std::string_view clientAddress, std::string_view channel,
                                              std::string_view body, std::string& error) {
  std::optional<content_format::InstallReport> report = content_format::InstallReport::Parse(body, error);
  if (!report) return Result::Invalid;
  // The channel is the one the report came by, whatever it says.
  report->channel = channel.empty() ? "" : "/" + std::string(channel);
  const std::time_t now = std::time(nullptr);
  nuvo::OrderedJson line = nuvo::OrderedJson::object();
  line["time"] = content_format::UtcTime::Text(now);
  const nuvo::OrderedJson fields = nuvo::Json::ToValue(*report);
  for (const auto& [key, value] : fields.items()) line[key] = value;
  const std::string text = nuvo::Json::Dump(line) + "\n";

  std::lock_guard lock(mutex_);
  Window& window = windows_[std::string(clientAddress)];
  // The window is one clock second, not a sliding one: 100 reports late in one second and 100
  // early in the next are all taken.
  if (window.second != now) window = {now, 0};
  if (++window.count > kPerAddressPerSecond) return Result::TooMany;
  if (now - pruned_ > 10) {  // addresses quiet for a while are forgotten
    // The entry just counted has second equal to now, so it survives.
    std::erase_if(windows_, [now](const auto& entry) { return now - entry.second.second > 2; });
    pruned_ = now;
  }
  if (!OpenToday(error)) return Result::Failed;
  // One write of the whole line with O_APPEND: lines never interleave, even across processes.
  if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error = std::string("cannot append the report: ") + std::strerror(errno);
    return Result::Failed;
  }
  return Result::Stored;
}

}  // namespace holdfasts::server

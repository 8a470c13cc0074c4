/*
 * Stores releases as JSON lines in one file under the CDN root. Append adds a line at the end and
 * Read returns the lines in file order, which is what makes the result oldest first. NextSequence
 * works on a history already read, and a number counts as taken only once a record carrying it has
 * been appended.
 */
#include "tools/content/release_history.h"

#include "framework/content_format/utc_time.h"
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/io/files.h"
#include "engine/json/json.h"
#include "tools/content/content_error.h"

namespace holdfasts::content {

void ReleaseHistory::Append(const std::filesystem::path& cdn, const ReleaseRecord& record) {
  // O_CREAT below makes the file on first use but not its folder, so `cdn` must already exist.
  const std::filesystem::path file = cdn / FileName;
  const std::string line = nuvo::Json::Write(record) + "\n";
  // One write of a whole line with O_APPEND: two tools appending at once never interleave.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw ContentError("cannot open " + file.string() + ": " + std::strerror(errno));
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int writeErrno = errno;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size()) || !synced)
    throw ContentError("cannot append to " + file.string() + ": " + std::strerror(writeErrno));
}

std::vector<ReleaseRecord> ReleaseHistory::Read(const std::filesystem::path& cdn) {
  const std::filesystem::path file = cdn / FileName;
  std::vector<ReleaseRecord> records;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return records;
  std::string error;
  const auto text = nuvo::Files::ReadAllText(file, &error);
  if (!text) throw ContentError("cannot read " + file.string() + ": " + error);
  std::size_t number = 0;
  for (const std::string& line : nuvo::Files::SplitLines(*text)) {
    // Blank lines are counted before they are skipped, so an error gives the line's place in the
    // file: a bad record after one record and a blank line is reported as 3.
    ++number;
    if (line.empty()) continue;
    std::string why;
    auto record = nuvo::Json::Read<ReleaseRecord>(line, &why);
    if (!record || record->versionFile.empty() || record->platform.empty())
      throw ContentError(file.string() + ":" + std::to_string(number) + ": not a release record" +
                         (why.empty() ? "" : " (" + why + ")"));
    records.push_back(std::move(*record));
  }
  return records;
}

std::string ReleaseHistory::Now() { return content_format::UtcTime::Now(); }

// Takes the maximum, not the last record's number, because a rollout record copies the number of
// its publish and can follow a higher one. Unsigned records carry 0 and do not move it: 0, 1, 2, 1
// gives 3, and a channel without signed records starts at 1.
std::int64_t ReleaseRecord::NextSequence(const std::vector<ReleaseRecord>& history, const std::string& platform,
                                         const std::string& channel) {
  std::int64_t highest = 0;
  for (const ReleaseRecord& r : history)
    if (r.platform == platform && r.channel == channel && r.sequence > highest) highest = r.sequence;
  return highest + 1;
}

}  // namespace holdfasts::content

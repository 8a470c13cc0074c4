/*
 * Gathers log lines in one buffer per thread and writes them to the file in batches. Entry formats
 * a request, Write stamps it and appends it to the buffer that Local finds for the calling thread,
 * and Flush empties the buffers, merges their lines by stamp and writes the result. Locks are
 * taken in the order writeMutex_, threadsMutex_, then a buffer's own mutex.
 */
#include "tools/server/access_log.h"

#include <atomic>
#include <ctime>

#include "framework/content_format/utc_time.h"

namespace holdfasts::server {
namespace {

std::atomic<std::uint64_t> nextLogId{1};

// The time stamp of the current second, formatted once a second per thread (formatting takes the C
// library's time-zone lock).
std::string_view Stamp() {
  // No current time equals this start value, so a thread's first call formats. The view returned
  // points into `text` and holds until the same thread calls again.
  thread_local std::time_t second = -1;
  thread_local std::string text;
  const std::time_t now = std::time(nullptr);
  if (now != second) {
    second = now;
    text = content_format::UtcTime::Text(now);
  }
  return text;
}

// Plain bytes are copied in runs and the others replaced one by one: a"b is appended as a, then
// \x22, then b. Returning `out` lets Entry chain the separator that follows.
std::string& AppendPrintable(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; };
  size_t run = 0;  // start of the plain bytes not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char would index outside kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (plain(c)) continue;
    out.append(text.data() + run, i - run);
    const char escaped[] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    out.append(escaped, sizeof escaped);
    run = i + 1;
  }
  return out.append(text.data() + run, text.size() - run);
}

// Every line starts with its fixed-width time stamp, so lines order by their first bytes.
constexpr size_t kStampWidth = 20;

}  // namespace

// Gives, for example, CLIENT "GET /a HTTP/1.1" 200 512. Line breaks in the arguments are escaped,
// so the only "\n" is the last byte, and Flush relies on that to find where a line ends.
std::string AccessLog::Entry(std::string_view client, std::string_view method, std::string_view target,
                             std::string_view version, int status, std::uint64_t bytes) {
  std::string line;
  line.reserve(64 + client.size() + target.size());
  AppendPrintable(line, client) += " \"";
  AppendPrintable(line, method) += ' ';
  AppendPrintable(line, target) += ' ';
  AppendPrintable(line, version) += "\" ";
  line += std::to_string(status);
  line += ' ';
  line += std::to_string(bytes);
  line += '\n';
  return line;
}

AccessLog::AccessLog(std::FILE* out) : out_(out), id_(nextLogId.fetch_add(1)) {}

AccessLog::Pending& AccessLog::Local() {
  thread_local std::uint64_t cachedLog = 0;
  thread_local Pending* cached = nullptr;
  // The usual case takes no shared lock. Ids start at 1, so the initial 0 matches no log; a thread
  // that alternates between two logs goes through the search below each time.
  if (cachedLog == id_) return *cached;
  std::lock_guard lock(threadsMutex_);
  const std::thread::id self = std::this_thread::get_id();
  Pending* found = nullptr;
  for (const auto& pending : threads_)
    if (pending->thread == self) found = pending.get();
  if (!found) {
    // Held by pointer, so growth of the vector does not move a buffer that another thread has
    // cached.
    threads_.push_back(std::make_unique<Pending>());
    found = threads_.back().get();
    found->thread = self;
  }
  cachedLog = id_;
  cached = found;
  return *found;
}

void AccessLog::Write(std::string_view entry) {
  Pending& pending = Local();
  bool full = false;
  {
    std::lock_guard lock(pending.mutex);
    pending.lines += Stamp();
    pending.lines += ' ';
    pending.lines += entry;
    full = pending.lines.size() >= kFlushAt;
  }
  // Called after the buffer's mutex is released, since Flush locks the same mutex again.
  if (full) Flush();
}

void AccessLog::Flush() {
  std::lock_guard write(writeMutex_);
  std::vector<std::string> taken;
  {
    // Held only while the texts are moved out, so workers can go on logging during the merge and
    // the write.
    std::lock_guard lock(threadsMutex_);
    for (const auto& pending : threads_) {
      std::lock_guard own(pending->mutex);
      if (!pending->lines.empty()) taken.push_back(std::move(pending->lines));
      pending->lines.clear();
    }
  }
  if (taken.empty()) return;
  std::string text;
  if (taken.size() == 1) {
    text = std::move(taken.front());
  } else {
    // Each thread's lines are in time order already: merge them, earliest line first.
    size_t total = 0;
    for (const auto& lines : taken) total += lines.size();
    text.reserve(total);
    std::vector<size_t> at(taken.size(), 0);
    for (;;) {
      size_t pick = taken.size();
      // With A holding seconds 01 and 03 and B holding 02, the picks are A, B, A. On equal stamps
      // the strict comparison keeps the buffer found first, and lines of one thread stay in their
      // order.
      for (size_t i = 0; i < taken.size(); ++i) {
        if (at[i] >= taken[i].size()) continue;
        if (pick == taken.size() ||
            taken[i].compare(at[i], kStampWidth, taken[pick], at[pick], kStampWidth) < 0)
          pick = i;
      }
      if (pick == taken.size()) break;
      const size_t end = taken[pick].find('\n', at[pick]);
      const size_t next = end == std::string::npos ? taken[pick].size() : end + 1;
      text.append(taken[pick], at[pick], next - at[pick]);
      at[pick] = next;
    }
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace holdfasts::server

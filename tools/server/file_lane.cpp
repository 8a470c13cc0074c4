#include "tools/server/file_lane.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ctime>
#include <system_error>

#include "tools/server/file_request_head.h"
#include "tools/server/peer_address.h"
#include "tools/server/static_files.h"

namespace holdfasts::server {
namespace {

// A request head longer than this is left to the daemon (a head with long cookies, never a CDN client's).
constexpr size_t kHeadBytes = 4096;
// sendfile moves at most this much a call, so one large file does not hold its loop for long.
constexpr size_t kSendfileChunk = 1 << 20;
constexpr auto kSweep = std::chrono::seconds(1);
// Connections go to the loops in turn, this many at a time. A loop with a few busy connections wakes
// for each request alone, and so does a client on the same machine for each answer; with a group of
// them it serves several a wake-up and the answers arrive together (32 connections on loopback got
// their answers faster from two loops of 16 than from four of 8). A loop serves 16 connections of
// cached files far below its capacity, and a burst of connections still spreads over the loops.
constexpr size_t kGroup = 16;

// "Fri, 25 Dec 2026 21:13:16 GMT" for the current second, made once a second per thread.
std::string_view HttpDate() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local std::time_t second = -1;
  thread_local char text[32] = {};
  const std::time_t now = std::time(nullptr);
  if (now != second) {
    second = now;
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  }
  return text;
}

bool Retry() { return errno == EINTR; }
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

struct FileLane::Connection {
  int fd = -1;
  sockaddr_storage peer{};
  socklen_t peerLength = 0;
  std::string client;  // address and port, for the log
  HeaderDeadlines::Connection* deadline = nullptr;

  // The answer on its way: the headers, then `remaining` bytes of `file` from `offset`.
  bool sending = false;
  std::string answer;
  size_t answerSent = 0;
  int file = -1;
  off_t offset = 0;
  std::uint64_t remaining = 0;
  std::string logEntry;
  std::chrono::steady_clock::time_point progress;  // when the answer last moved
};

FileLane::FileLane(int threads, Lookup lookup, AccessLog& log, HeaderDeadlines& deadlines,
                   std::size_t maxConnections, std::chrono::seconds idle, Handover handover)
    : lookup_(std::move(lookup)), log_(log), deadlines_(deadlines), maxConnections_(maxConnections), idle_(idle),
      handover_(std::move(handover)) {
  for (int i = 0; i < std::max(threads, 1); ++i) {
    auto loop = std::make_unique<Loop>();
    loop->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    loop->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (loop->epoll < 0 || loop->wake < 0 || ::epoll_ctl(loop->epoll, EPOLL_CTL_ADD, loop->wake, &event) != 0) {
      const int error = errno;
      if (loop->epoll >= 0) ::close(loop->epoll);
      if (loop->wake >= 0) ::close(loop->wake);
      Stop();
      throw std::system_error(error, std::generic_category(), "cannot make the file lane's event loop");
    }
    loops_.push_back(std::move(loop));
  }
  for (auto& loop : loops_) loop->thread = std::thread([this, l = loop.get()] { Run(*l); });
}

void FileLane::Take(int fd, const sockaddr* address, socklen_t length) {
  auto* connection = new Connection;
  connection->fd = fd;
  connection->peerLength = std::min<socklen_t>(length, sizeof connection->peer);
  std::memcpy(&connection->peer, address, connection->peerLength);
  connection->client = PeerAddress::Text(address, true);
  connection->deadline = deadlines_.Opened(fd);
  // The answer's last segment goes out at once (its headers are held back by MSG_MORE instead).
  const int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  open_.fetch_add(1, std::memory_order_relaxed);

  Loop& loop = *loops_[next_.fetch_add(1, std::memory_order_relaxed) / kGroup % loops_.size()];
  {
    std::lock_guard lock(loop.mutex);
    loop.connections.insert(connection);
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = connection;
  if (::epoll_ctl(loop.epoll, EPOLL_CTL_ADD, fd, &event) != 0) Close(loop, connection);
}

void FileLane::Stop() {
  if (stopping_.exchange(true)) return;
  for (auto& loop : loops_) {
    const std::uint64_t one = 1;
    if (loop->wake >= 0 && ::write(loop->wake, &one, sizeof one) < 0) {
      // Full only if woken already.
    }
  }
  for (auto& loop : loops_) {
    if (loop->thread.joinable()) loop->thread.join();
    std::unordered_set<Connection*> left;
    {
      std::lock_guard lock(loop->mutex);
      left = loop->connections;
    }
    for (Connection* connection : left) Close(*loop, connection);
    ::close(loop->epoll);
    ::close(loop->wake);
    loop->epoll = loop->wake = -1;
  }
}

void FileLane::Run(Loop& loop) {
  epoll_event events[64];
  auto swept = std::chrono::steady_clock::now();
  while (!stopping_.load(std::memory_order_relaxed)) {
    const int ready = ::epoll_wait(loop.epoll, events, 64, 1000);
    for (int i = 0; i < ready && !stopping_.load(std::memory_order_relaxed); ++i) {
      auto* connection = static_cast<Connection*>(events[i].data.ptr);
      if (!connection) continue;  // woken for the stop
      if (!connection->sending) {
        Serve(loop, *connection);
        continue;
      }
      if (!Send(*connection)) {
        Close(loop, connection);
      } else if (connection->sending) {
        connection->progress = std::chrono::steady_clock::now();
      } else {
        Finish(*connection);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = connection;
        ::epoll_ctl(loop.epoll, EPOLL_CTL_MOD, connection->fd, &event);
      }
    }
    if (const auto now = std::chrono::steady_clock::now(); now - swept >= kSweep) {
      swept = now;
      CloseStalled(loop);
    }
  }
}

void FileLane::Serve(Loop& loop, Connection& connection) {
  char bytes[kHeadBytes];
  for (;;) {
    const ssize_t peeked = ::recv(connection.fd, bytes, sizeof bytes, MSG_PEEK);
    if (peeked == 0) return Close(loop, &connection);
    if (peeked < 0) {
      if (Retry()) continue;
      if (WouldBlock()) return;
      return Close(loop, &connection);
    }
    const FileRequestHead head = FileRequestHead::Parse(std::string_view(bytes, static_cast<size_t>(peeked)));
    // A head not complete in what has arrived is the daemon's too: it waits for slow clients.
    if (head.verdict != FileRequestHead::Verdict::Answer) return HandOver(loop, &connection);
    const std::string path = StaticFiles::PathOfTarget(head.target);
    const std::optional<FileCache::Entry> entry =
        StaticFiles::IsContentAddressed(path) ? lookup_(path) : std::nullopt;
    if (!entry || deadlines_.OpenConnections() > maxConnections_) return HandOver(loop, &connection);

    connection.logEntry = AccessLog::Entry(connection.client, head.method, head.target, head.version, 200, entry->size);
    connection.answer.clear();
    connection.answer.append("HTTP/1.1 200 OK\r\nDate: ")
        .append(HttpDate())
        .append("\r\nContent-Type: ")
        .append(StaticFiles::ContentType(path))
        .append("\r\nAccept-Ranges: bytes\r\nCache-Control: public, max-age=31536000, immutable\r\nContent-Length: ")
        .append(std::to_string(entry->size))
        .append("\r\n\r\n");
    connection.answerSent = 0;
    connection.file = entry->fd;
    connection.offset = 0;
    connection.remaining = head.head ? 0 : entry->size;
    // The head is read now (it was only looked at); what follows it stays for the next round.
    ssize_t consumed = -1;
    do consumed = ::recv(connection.fd, bytes, head.length, 0);
    while (consumed < 0 && Retry());
    if (consumed != static_cast<ssize_t>(head.length)) return Close(loop, &connection);
    deadlines_.HeaderComplete(*connection.deadline);

    if (!Send(connection)) return Close(loop, &connection);
    if (connection.sending) {
      connection.progress = std::chrono::steady_clock::now();
      epoll_event event{};
      event.events = EPOLLOUT;
      event.data.ptr = &connection;
      ::epoll_ctl(loop.epoll, EPOLL_CTL_MOD, connection.fd, &event);
      return;
    }
    // Back to the event loop, which reports a request already waiting behind this one at once: looking
    // here would cost a system call for every request that is not there yet.
    return Finish(connection);
  }
}

bool FileLane::Send(Connection& connection) {
  while (connection.answerSent < connection.answer.size()) {
    const int more = connection.remaining > 0 ? MSG_MORE : 0;
    const ssize_t sent = ::send(connection.fd, connection.answer.data() + connection.answerSent,
                                connection.answer.size() - connection.answerSent, MSG_NOSIGNAL | more);
    if (sent < 0) {
      if (Retry()) continue;
      connection.sending = WouldBlock();
      return connection.sending;
    }
    connection.answerSent += static_cast<size_t>(sent);
  }
  while (connection.remaining > 0) {
    const ssize_t sent = ::sendfile(connection.fd, connection.file, &connection.offset,
                                    std::min<std::uint64_t>(connection.remaining, kSendfileChunk));
    if (sent < 0) {
      if (Retry()) continue;
      connection.sending = WouldBlock();
      return connection.sending;
    }
    if (sent == 0) return false;  // the file is shorter than it was: the answer cannot be completed
    connection.remaining -= static_cast<std::uint64_t>(sent);
  }
  connection.sending = false;
  return true;
}

void FileLane::Finish(Connection& connection) {
  log_.Write(connection.logEntry);
  deadlines_.Idle(*connection.deadline);
}

void FileLane::CloseStalled(Loop& loop) {
  const auto before = std::chrono::steady_clock::now() - idle_;
  std::vector<Connection*> stalled;
  {
    std::lock_guard lock(loop.mutex);
    for (Connection* connection : loop.connections)
      if (connection->sending && connection->progress < before) stalled.push_back(connection);
  }
  for (Connection* connection : stalled) Close(loop, connection);
}

void FileLane::Close(Loop& loop, Connection* connection) {
  {
    std::lock_guard lock(loop.mutex);
    loop.connections.erase(connection);
  }
  // Forgotten by the deadlines before the descriptor goes, so they never shut down a reused number.
  deadlines_.Closed(connection->deadline);
  ::close(connection->fd);
  open_.fetch_sub(1, std::memory_order_relaxed);
  delete connection;
}

void FileLane::HandOver(Loop& loop, Connection* connection) {
  {
    std::lock_guard lock(loop.mutex);
    loop.connections.erase(connection);
  }
  ::epoll_ctl(loop.epoll, EPOLL_CTL_DEL, connection->fd, nullptr);
  deadlines_.Closed(connection->deadline);
  open_.fetch_sub(1, std::memory_order_relaxed);
  handover_(connection->fd, reinterpret_cast<const sockaddr*>(&connection->peer), connection->peerLength);
  delete connection;
}

}  // namespace holdfasts::server

/*
 * Drives one HTTP request as a state machine over a non-blocking socket. Step() checks the time
 * limits, then runs the current phase: resolving, connecting, sending or receiving. Received bytes
 * go to the parser, which calls back into the OnAnswer methods; once the answer is complete,
 * AnswerDone() gives the socket to the shared connections or closes it, then finishes, hands over,
 * or calls Begin() again for a redirect. Every ending passes through Finish(), after which Step()
 * does nothing. The only state shared with another thread is the Resolution record, guarded by its
 * mutex.
 */
#include "engine/net/plain_http_transfer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/net/plain_http_connections.h"

namespace nuvo {
namespace {

// Reads per step are bounded, so one fast transfer cannot hold a frame.
constexpr int kMaxReadsPerStep = 32;
// Together with the read limit this caps one ReceiveStep() at 32 x 128 KiB = 4 MiB.
constexpr std::size_t kReadSize = 128 * 1024;
// The low-speed limit is checked against samples this far apart.
constexpr std::chrono::milliseconds kSampleEvery{250};

// Compares header names without regard to ASCII case. The sizes are compared first because
// std::equal is given no end for b, and the characters are taken as unsigned because std::tolower
// is undefined for negative values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string SchemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// A host name resolved on a thread of its own, so that a slow name server never holds the frame; the
// thread keeps the record alive if the transfer is dropped first.
struct PlainHttpTransfer::Resolution {
  std::mutex mutex;
  // Set even when the lookup failed; an empty address list then tells Step() that the host is
  // unknown.
  bool done = false;
  std::vector<std::vector<std::uint8_t>> addresses;
};

PlainHttpTransfer::PlainHttpTransfer(Setup setup, PlainHttpConnections& connections)
    : setup_(std::move(setup)), connections_(connections), url_(setup_.url) {
  // Set once, so the total time limit spans every redirect and retry. The first sample keeps
  // samples_ from ever being empty, which CheckTimeLimits() relies on when it reads front() and
  // back().
  started_ = std::chrono::steady_clock::now();
  samples_.emplace_back(started_, 0);
  // The transfer can already be finished when the constructor returns, for a bad URL or when
  // connecting fails at once.
  if (auto address = HttpAddress::Parse(url_)) {
    address_ = std::move(*address);
    Begin();
  } else {
    // Http hands this client parsed addresses only.
    Finish("URL using bad/illegal format or missing URL");
  }
}

PlainHttpTransfer::~PlainHttpTransfer() { CloseSocket(); }

// Resetting fd_ makes a second call do nothing, which matters because Finish(), TryNextAddress()
// and the destructor may all come here with the socket already closed.
void PlainHttpTransfer::CloseSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::chrono::milliseconds PlainHttpTransfer::Elapsed(std::chrono::steady_clock::time_point since) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
}

// An empty failure means success; AnswerDone() has then already given away or closed the socket,
// so only failures close it here.
void PlainHttpTransfer::Finish(std::string failure) {
  finished_ = true;
  failure_ = std::move(failure);
  resolution_.reset();
  if (!failure_.empty()) CloseSocket();
}

std::string PlainHttpTransfer::RequestHead() const {
  std::string head = setup_.method + " " + address_.target + " HTTP/1.1\r\n";
  const std::pair<const char*, std::string> defaults[] = {
      {"Host", address_.HostHeader()}, {"User-Agent", "holdfasts/1"}, {"Accept", "*/*"}};
  for (const auto& [name, value] : defaults) {
    // A default gives way to any caller's header of that name, even an empty one. So {"Accept",
    // ""} removes Accept altogether: the default is skipped here and the empty value in the loop
    // below.
    const bool replaced = std::any_of(setup_.headers.begin(), setup_.headers.end(),
                                      [&](const auto& h) { return SameName(h.first, name); });
    if (!replaced) head += std::string(name) + ": " + value + "\r\n";
  }
  for (const auto& [name, value] : setup_.headers) {
    // A caller's Content-Length is dropped because the length is computed from the body below; two
    // differing values would make the request ambiguous.
    if (value.empty() || SameName(name, "Content-Length")) continue;
    head += name + ": " + value + "\r\n";
  }
  if (setup_.sendsBody) head += "Content-Length: " + std::to_string(setup_.body.size()) + "\r\n";
  head += "\r\n";
  return head;
}

// Runs for the first request and again for each redirect. It resets what belongs to one exchange,
// while redirects_, moved_ and started_ carry on across them.
void PlainHttpTransfer::Begin() {
  out_ = RequestHead();
  if (setup_.sendsBody) out_ += setup_.body;
  sent_ = 0;
  // An answer to HEAD has no body even when it announces a length, so the parser has to know the
  // method beforehand.
  parser_.Begin(setup_.method == "HEAD");
  following_ = false;
  fd_ = connections_.Take(address_.Endpoint());
  reused_ = fd_ >= 0;
  retried_ = false;
  // A kept-alive socket is already connected, so resolving and connecting are skipped.
  if (reused_) {
    phase_ = Phase::Sending;
    return;
  }
  StartConnecting();
}

// Fills addresses_ directly for a literal address, otherwise starts the lookup thread.
// RetryFresh() comes here too, so the connect time limit starts over for each new connection.
void PlainHttpTransfer::StartConnecting() {
  connectStarted_ = std::chrono::steady_clock::now();
  addresses_.clear();
  nextAddress_ = 0;
  // An address needs no name server.
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  if (!address_.ipv6 && ::inet_pton(AF_INET, address_.host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(address_.port));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4);
    addresses_.emplace_back(bytes, bytes + sizeof v4);
  } else if (address_.ipv6 && ::inet_pton(AF_INET6, address_.host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(address_.port));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v6);
    addresses_.emplace_back(bytes, bytes + sizeof v6);
  } else if (address_.ipv6) {
    // An IPv6 host that does not parse cannot be a name either, so there is nothing to look up.
    Finish("URL using bad/illegal format or missing URL");
    return;
  } else {
    phase_ = Phase::Resolving;
    resolution_ = std::make_shared<Resolution>();
    // The thread is detached and may outlive the transfer, so it captures copies of the host and
    // port and a share of the record, never this.
    std::thread([resolution = resolution_, host = address_.host, port = std::to_string(address_.port)] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      // Without a socket type getaddrinfo would list the same address once per type, and each
      // would be tried again.
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      std::vector<std::vector<std::uint8_t>> addresses;
      if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) {
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
          addresses.emplace_back(bytes, bytes + a->ai_addrlen);
        }
        ::freeaddrinfo(found);
      }
      // The lock is taken only to publish the result, after the slow lookup, so Step() never waits
      // on it for the name server.
      std::lock_guard lock(resolution->mutex);
      resolution->addresses = std::move(addresses);
      resolution->done = true;
    }).detach();
    return;
  }
  phase_ = Phase::Connecting;
  TryNextAddress();
}

// Starts connecting to the next untried address and leaves its socket in fd_. nextAddress_ moves
// on before each attempt, so no address is tried twice for one connection; when none is left, the
// transfer fails.
void PlainHttpTransfer::TryNextAddress() {
  CloseSocket();
  while (nextAddress_ < addresses_.size()) {
    const auto& bytes = addresses_[nextAddress_++];
    const auto* sa = reinterpret_cast<const sockaddr*>(bytes.data());
    fd_ = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) continue;
    // The request should go out at once, not wait for Nagle's algorithm to gather more data.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // EINPROGRESS is the usual result on a non-blocking socket; ConnectStep() later learns how the
    // attempt ended.
    if (::connect(fd_, sa, static_cast<socklen_t>(bytes.size())) == 0 || errno == EINPROGRESS) return;
    CloseSocket();
  }
  // libcurl's words, which name no system error.
  Finish("Couldn't connect to server: Failed to connect to " + address_.host + " port " +
         std::to_string(address_.port) + " after " + std::to_string(Elapsed(connectStarted_).count()) +
         " ms: Couldn't connect to server");
}

// A socket becomes writable when its connection attempt ends, whether well or badly, so SO_ERROR
// is read to tell the two apart. The zero timeout makes poll return at once.
void PlainHttpTransfer::ConnectStep() {
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) return;
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) {
    TryNextAddress();
    return;
  }
  phase_ = Phase::Sending;
}

// Restarts the request on a new connection, but only if the failed one was reused, and once per
// Begin(). A false result means nothing was changed and the caller must report its own failure.
bool PlainHttpTransfer::RetryFresh() {
  if (!reused_ || retried_) return false;
  retried_ = true;
  reused_ = false;
  // The new connection has seen nothing of the request, so out_ is sent again from its first byte.
  sent_ = 0;
  parser_.Begin(setup_.method == "HEAD");
  CloseSocket();
  StartConnecting();
  return true;
}

void PlainHttpTransfer::SendStep() {
  while (sent_ < out_.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    const ssize_t n = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) {
      const int error = errno;
      if (!RetryFresh()) Finish("Failed sending data to the peer: Send failure: " + ErrnoText(error));
      return;
    }
    // send() may take only part of the data; sent_ remembers where the next call or the next step
    // goes on.
    sent_ += static_cast<std::size_t>(n);
    moved_ += static_cast<std::uint64_t>(n);
  }
  phase_ = Phase::Receiving;
}

void PlainHttpTransfer::ReceiveStep() {
  // One buffer per thread serves all its transfers, so none carries 128 KiB of its own. Its
  // contents last only until the next read.
  static thread_local std::vector<char> buffer(kReadSize);
  for (int reads = 0; reads < kMaxReadsPerStep && !finished_; ++reads) {
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      const int error = n < 0 ? errno : 0;
      // Retrying is allowed only while no part of an answer has arrived; later, the receiver could
      // see the beginning twice.
      if (parser_.NothingYet() && RetryFresh()) return;
      if (n < 0) {
        Finish("Failure when receiving data from the peer: Recv failure: " + ErrnoText(error));
        return;
      }
      // The peer closed its side. The parser judges whether that completes the answer or cuts it
      // short, and the checks below act on its verdict.
      parser_.Close();
    } else {
      moved_ += static_cast<std::uint64_t>(n);
      parser_.Feed(buffer.data(), static_cast<std::size_t>(n), *this);
    }
    if (finished_) return;
    if (parser_.Failed()) {
      // An empty text: the receiver stopped the transfer and knows why.
      Finish(parser_.Failure().empty() ? "Failed writing received data to disk/application" : parser_.Failure());
      return;
    }
    if (parser_.Done()) {
      AnswerDone();
      return;
    }
    if (n == 0) return;
  }
}

bool PlainHttpTransfer::OnAnswerLine(std::string_view line) {
  // The status is known from the status line on, as libcurl reports it when the head then fails.
  if (line.size() >= 5 && (line.starts_with("HTTP/") || line.starts_with("http/"))) status_ = parser_.Status();
  return !setup_.onLine || setup_.onLine(line);
}

// Decides whether this answer is a redirect to follow. A 302 without a Location, or with
// followRedirects off, counts as the final answer and its body is delivered; the body of a
// followed redirect is not.
bool PlainHttpTransfer::OnAnswerHead(long status) {
  status_ = status;
  const bool redirect = status == 300 || status == 301 || status == 302 || status == 303 || status == 307 ||
                        status == 308;
  following_ = setup_.followRedirects && redirect && !parser_.Location().empty();
  return !following_;
}

bool PlainHttpTransfer::OnAnswerBody(const char* data, std::size_t size) {
  received_ += size;
  return !setup_.onBody || setup_.onBody(data, size, status_);
}

void PlainHttpTransfer::AnswerDone() {
  if (parser_.KeepAlive()) {
    connections_.Give(address_.Endpoint(), fd_);
    // The connections own the socket now; keeping the number here would let CloseSocket() close it
    // under a later request.
    fd_ = -1;
  } else {
    CloseSocket();
  }
  if (!following_) {
    Finish();
    return;
  }
  // With maxRedirects 10, ten redirects are followed and the eleventh fails; with 0 the first one
  // fails.
  if (redirects_ >= setup_.maxRedirects) {
    Finish("Number of redirects hit maximum amount: Maximum (" + std::to_string(setup_.maxRedirects) +
           ") redirects followed");
    return;
  }
  ++redirects_;
  const std::string next = HttpAddress::Join(url_, parser_.Location());
  // A POST answered by 301, 302 or 303 goes on as a GET without its body, as libcurl does.
  const bool asGet = setup_.method != "HEAD" &&
                     (status_ == 303 || (setup_.method == "POST" && (status_ == 301 || status_ == 302)));
  if (asGet) {
    setup_.method = "GET";
    setup_.sendsBody = false;
    setup_.body.clear();
  }
  const std::string scheme = SchemeOf(next);
  // Checked before parsing, so an address that Parse() refuses below is known to be http or https
  // and can go to libcurl.
  if (scheme != "http" && scheme != "https") {
    Finish("Unsupported protocol: Protocol \"" + scheme + "\" not supported or disabled in libcurl");
    return;
  }
  auto address = HttpAddress::Parse(next);
  if (!address) {
    // redirects_ already counts this redirect: with maxRedirects 10, a handover at the first one
    // leaves 9.
    handover_ = Handover{next, setup_.maxRedirects - redirects_, asGet};
    Finish();
    return;
  }
  // Credentials go to the host they were meant for only.
  if (address->Endpoint() != address_.Endpoint())
    std::erase_if(setup_.headers, [](const auto& h) { return SameName(h.first, "Authorization") || SameName(h.first, "Cookie"); });
  address_ = std::move(*address);
  url_ = next;
  Begin();
}

// Returns false after finishing the transfer with a timeout. A limit of zero or less is switched
// off.
bool PlainHttpTransfer::CheckTimeLimits() {
  const auto now = std::chrono::steady_clock::now();
  const HttpTimeouts& t = setup_.timeouts;
  if (t.total.count() > 0 && now - started_ >= t.total) {
    const std::int64_t length = parser_.AnnouncedLength();
    Finish("Timeout was reached: Operation timed out after " + std::to_string(Elapsed(started_).count()) +
           " milliseconds with " + std::to_string(received_) +
           (length >= 0 ? " out of " + std::to_string(length) : std::string()) + " bytes received");
    return false;
  }
  // Measured from connectStarted_, so the lookup and all addresses tried share one allowance.
  if ((phase_ == Phase::Resolving || phase_ == Phase::Connecting) && t.connect.count() > 0 &&
      now - connectStarted_ >= t.connect) {
    Finish(std::string("Timeout was reached: ") + (phase_ == Phase::Resolving ? "Resolving" : "Connection") +
           " timed out after " + std::to_string(Elapsed(connectStarted_).count()) + " milliseconds");
    return false;
  }
  // Judges a sliding window. With 100 bytes per second over 10 s, the transfer fails when fewer
  // than 1000 bytes moved since the newest sample at least 10 s old. Nothing is decided in the
  // first 10 s, and time spent resolving or connecting counts as time without bytes.
  if (t.lowSpeedBytesPerSecond > 0 && t.lowSpeedTime.count() > 0) {
    if (now - samples_.back().first >= kSampleEvery) samples_.emplace_back(now, moved_);
    // The oldest sample a whole low-speed period back decides.
    while (samples_.size() > 1 && now - samples_[1].first >= t.lowSpeedTime) samples_.pop_front();
    const auto& [when, bytes] = samples_.front();
    const auto period = std::chrono::duration_cast<std::chrono::seconds>(t.lowSpeedTime).count();
    if (now - when >= t.lowSpeedTime &&
        moved_ - bytes < static_cast<std::uint64_t>(t.lowSpeedBytesPerSecond) * static_cast<std::uint64_t>(period)) {
      Finish("Timeout was reached: Operation too slow. Less than " + std::to_string(t.lowSpeedBytesPerSecond) +
             " bytes/sec transferred the last " + std::to_string(period) + " seconds");
      return false;
    }
  }
  return true;
}

void PlainHttpTransfer::Step() {
  // Four rounds let a transfer pass from a finished lookup through connecting and sending to
  // receiving in one step, if the socket allows. A round that leaves the phase unchanged ends the
  // step.
  for (int rounds = 0; rounds < 4 && !finished_; ++rounds) {
    if (!CheckTimeLimits()) return;
    const Phase before = phase_;
    switch (phase_) {
      case Phase::Resolving: {
        std::lock_guard lock(resolution_->mutex);
        if (!resolution_->done) return;
        addresses_ = std::move(resolution_->addresses);
        if (addresses_.empty()) {
          Finish("Couldn't resolve host name: Could not resolve host: " + address_.host);
          return;
        }
        phase_ = Phase::Connecting;
        break;
      }
      case Phase::Connecting:
        // After a lookup no socket exists yet, so the first address is tried here.
        if (fd_ < 0) {
          TryNextAddress();
          if (finished_) return;
        }
        ConnectStep();
        break;
      case Phase::Sending:
        SendStep();
        break;
      case Phase::Receiving:
        ReceiveStep();
        break;
    }
    if (phase_ == before && !finished_ && phase_ != Phase::Receiving) return;
    if (phase_ == Phase::Receiving && before == Phase::Receiving) return;
  }
}

// A negative fd makes poll() ignore the entry. Connecting waits for POLLOUT like sending, since a
// finished connection attempt shows as writability.
pollfd PlainHttpTransfer::Wanted() const {
  if (finished_ || phase_ == Phase::Resolving || fd_ < 0) return {-1, 0, 0};
  return {fd_, static_cast<short>(phase_ == Phase::Receiving ? POLLIN : POLLOUT), 0};
}

}  // namespace nuvo

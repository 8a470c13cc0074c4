#pragma once
// One request over plain http:// by the client of our own: HTTP/1.1 on a non-blocking socket, moved
// along by Step() from the facility's pumps, never waiting. It resolves the host (on a thread of its
// own unless the host is an address), connects or takes a kept-alive connection, sends the request,
// reads the answer (HttpResponseParser), follows redirects and keeps the connection for the next
// request when the answer allows. It holds the facility's time limits and reports failures in
// libcurl's wording, so a caller cannot tell which client served it. A redirect to https (or to an
// address this client does not take) is handed over (Handover()) for libcurl to continue.
//
// Http decides which client serves a request (http.cpp) and turns the outcome into the request's
// result exactly as it does libcurl's (HttpRequest::FinishTransfer).

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/http_address.h"
#include "engine/net/http_options.h"
#include "engine/net/http_response_parser.h"

namespace nuvo {

class PlainHttpConnections;

class PlainHttpTransfer final : private HttpResponseParser::Reader {
 public:
  struct Setup {
    std::string url;
    std::string method;  // GET, POST, HEAD, or any other token
    std::string body;
    bool sendsBody = false;
    // Sent as they are, after Host, User-Agent and Accept (a header of the same name replaces one of
    // those; an empty value leaves it out); Content-Length is added for a body.
    std::vector<std::pair<std::string, std::string>> headers;
    HttpTimeouts timeouts;
    bool followRedirects = true;
    long maxRedirects = 10;
    // Each line of each answer's head, then the final answer's body with its status. Returning false
    // stops the transfer (a failure the receiver explains itself).
    std::function<bool(std::string_view line)> onLine;
    std::function<bool(const char* data, std::size_t size, long status)> onBody;
  };

  // What libcurl is to continue: the address a redirect named and how many more it may follow.
  struct Handover {
    std::string url;
    long redirectsLeft = 0;
    bool asGet = false;  // the redirect turned the request into a GET without a body
  };

  PlainHttpTransfer(Setup setup, PlainHttpConnections& connections);
  ~PlainHttpTransfer() override;
  PlainHttpTransfer(const PlainHttpTransfer&) = delete;
  PlainHttpTransfer& operator=(const PlainHttpTransfer&) = delete;

  // Moves the transfer along as far as the socket allows without waiting; checks the time limits.
  void Step();
  bool Finished() const { return finished_; }
  // Empty when the answer arrived whole; else what failed, in libcurl's wording.
  const std::string& Failure() const { return failure_; }
  // The status of the last answer (0 when none came).
  long Status() const { return status_; }
  const std::optional<Handover>& HandedOver() const { return handover_; }

  // The socket and the events to wait for; fd -1 while the host is being resolved.
  pollfd Wanted() const;

 private:
  enum class Phase { Resolving, Connecting, Sending, Receiving };

  bool OnAnswerLine(std::string_view line) override;
  bool OnAnswerHead(long status) override;
  bool OnAnswerBody(const char* data, std::size_t size) override;

  // Starts the request to address_: a kept-alive connection, or a new one (resolving first).
  void Begin();
  void StartConnecting();
  void TryNextAddress();
  void ConnectStep();
  void SendStep();
  void ReceiveStep();
  void AnswerDone();
  // A kept-alive connection the server had closed: once, connect afresh and send again.
  bool RetryFresh();
  void CloseSocket();
  void Finish(std::string failure = {});
  bool CheckTimeLimits();
  std::string RequestHead() const;
  std::chrono::milliseconds Elapsed(std::chrono::steady_clock::time_point since) const;

  struct Resolution;

  Setup setup_;
  PlainHttpConnections& connections_;
  HttpAddress address_;
  std::string url_;  // the address being asked, after redirects
  Phase phase_ = Phase::Resolving;
  int fd_ = -1;
  bool reused_ = false;
  bool retried_ = false;
  std::shared_ptr<Resolution> resolution_;
  std::vector<std::vector<std::uint8_t>> addresses_;  // sockaddr bytes, tried in order
  std::size_t nextAddress_ = 0;
  std::string out_;
  std::size_t sent_ = 0;
  HttpResponseParser parser_;
  bool following_ = false;
  long redirects_ = 0;
  long status_ = 0;
  bool finished_ = false;
  std::string failure_;
  std::optional<Handover> handover_;

  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point connectStarted_;
  std::uint64_t moved_ = 0;     // bytes sent and received, for the low-speed limit
  std::uint64_t received_ = 0;  // body bytes of the final answer
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples_;
};

}  // namespace nuvo

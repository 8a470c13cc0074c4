#pragma once
// The head of a request the file lane may answer by itself: a plain GET or HEAD of a path, over
// HTTP/1.1, with nothing that changes the answer or the connection (a range, a body, a Connection or
// Upgrade header). Anything else, or anything unusual in the head, is left to the HTTP daemon, which
// knows every rule of the protocol: the lane never refuses a request, it only declines it.

#include <cstddef>
#include <string_view>

namespace holdfasts::server {

class FileRequestHead {
 public:
  enum class Verdict {
    Answer,      // a head the lane answers; the fields below are set
    Incomplete,  // no end of the head in the bytes yet
    Decline,     // a request for the daemon
  };

  // Reads the head at the start of `bytes` (the request and maybe more behind it). The views point
  // into `bytes`.
  static FileRequestHead Parse(std::string_view bytes);

  Verdict verdict = Verdict::Decline;
  bool head = false;          // HEAD: the answer's headers only
  std::string_view method;    // "GET" or "HEAD"
  std::string_view target;    // as sent
  std::string_view version;   // "HTTP/1.1"
  std::size_t length = 0;     // bytes of the head, its blank line included
};

}  // namespace holdfasts::server

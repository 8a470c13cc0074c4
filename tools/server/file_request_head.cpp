/*
 * Checks a request head in one pass over the caller's bytes, copying nothing: it finds the blank
 * line, splits the request line, then walks the header fields. The verdict starts as Decline, so
 * an early return declines, and Answer is set only after the last check. A declined head may
 * already have some fields filled, so the verdict has to be read first.
 */
#include "tools/server/file_request_head.h"

#include <cctype>

namespace holdfasts::server {
namespace {

bool IsTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

FileRequestHead FileRequestHead::Parse(std::string_view bytes) {
  FileRequestHead out;
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    out.verdict = Verdict::Incomplete;
    return out;
  }
  out.length = end + 4;
  // For "GET / HTTP/1.1", "Host: a" and the blank line, end is 23, length 27 and head 25 bytes.
  // The field loop starts at 16, finds the line end at 23 and stops at 25; without the kept CRLF
  // the last search would find nothing.
  const std::string_view head = bytes.substr(0, end + 2);  // every line with its CRLF

  // The request line: METHOD SP TARGET SP HTTP/1.1
  size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const size_t space1 = line.find(' ');
  // A missing first space is passed on as npos, since npos + 1 would wrap to 0 and search from the
  // start.
  const size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
  if (space2 == std::string_view::npos) return out;
  out.method = line.substr(0, space1);
  out.target = line.substr(space1 + 1, space2 - space1 - 1);
  // A third space ends up in the version, which then fails the comparison below.
  out.version = line.substr(space2 + 1);
  if (out.method == "HEAD") out.head = true;
  else if (out.method != "GET") return out;
  if (out.version != "HTTP/1.1" || out.target.empty() || out.target.front() != '/') return out;
  for (const char c : out.target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return out;
  }

  // The header fields: "Name: value", one a line. Exactly one Host, as HTTP/1.1 requires.
  int hosts = 0;
  for (size_t at = lineEnd + 2; at < head.size(); at = lineEnd + 2) {
    lineEnd = head.find("\r\n", at);
    const std::string_view field = head.substr(at, lineEnd - at);
    const size_t colon = field.find(':');
    if (colon == 0 || colon == std::string_view::npos) return out;  // also a folded line (it starts with a blank)
    const std::string_view name = field.substr(0, colon);
    for (const char c : name)
      if (!IsTokenChar(static_cast<unsigned char>(c))) return out;
    for (const char c : field.substr(colon + 1)) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && u != '\t') || u == 0x7f) return out;
    }
    // Only the name counts, so even "Connection: keep-alive" declines.
    for (const std::string_view changes : {"Range", "Content-Length", "Transfer-Encoding", "Connection", "Upgrade",
                                           "Expect", "Trailer", "TE"})
      if (SameName(name, changes)) return out;
    if (SameName(name, "Host")) ++hosts;
  }
  if (hosts != 1) return out;
  out.verdict = Verdict::Answer;
  return out;
}

}  // namespace holdfasts::server

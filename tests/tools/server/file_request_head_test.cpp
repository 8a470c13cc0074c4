// Which request heads the file lane answers itself, and which it leaves to the HTTP daemon.
#include <gtest/gtest.h>

#include "tools/server/file_request_head.h"

namespace {

using holdfasts::server::FileRequestHead;
using Verdict = FileRequestHead::Verdict;

// Near misses of one accepted form: GET or HEAD in capitals, a target that starts with a slash,
// HTTP/1.1, and exactly one Host whose name may have any letter case. The fields that change the
// answer or announce a body (Range, Connection, Content-Length and the like) are declined even
// when their value is harmless, such as a length of 0.
TEST(FileRequestHeadTest, AnswersPlainGetsAndHeadsAndLeavesTheRestToTheDaemon) {
  const struct {
    // A std::string, so that a row can carry a NUL byte. Those rows pass their length by hand, as
    // a plain literal would end at the NUL: 15 + 2 + 7 + 2 + 6 + 4 = 36 for the one with the NUL
    // in a field. Editing such a row means counting again.
    std::string bytes;
    // Incomplete is expected exactly where CR LF CR LF has not come yet; the Decline rows all have
    // it.
    Verdict verdict;
  } cases[] = {
      {"GET /a!b HTTP/1.1\r\nHost: x\r\nUser-Agent: y\r\nAccept: */*\r\n\r\n", Verdict::Answer},
      {"GET /a HTTP/1.1\r\nhost:x\r\n\r\n", Verdict::Answer},
      {"HEAD /a HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Answer},
      {"GET /a HTTP/1.1\r\nHost: x\r\n", Verdict::Incomplete},
      {"GET /a HTTP/1.1\nHost: x\n\n", Verdict::Incomplete},  // bare line feeds: the daemon's, once it has them
      {"POST /a HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Decline},
      {"get /a HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.0\r\nHost: x\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1 \r\nHost: x\r\n\r\n", Verdict::Decline},
      {"GET http://x/a HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Decline},
      {"GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\n\r\n", Verdict::Decline},                               // no Host
      {"GET /a HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", Verdict::Decline},         // two
      {"GET /a HTTP/1.1\r\nHost: x\r\nRange: bytes=1-2\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nrAnGe: bytes=1-2\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nUpgrade: h2c\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nX: 1\r\n folded\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nNo colon\r\n\r\n", Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nBad Name: 1\r\n\r\n", Verdict::Decline},
      {std::string("GET /a HTTP/1.1\r\nHost: x\r\nX: a\0b\r\n\r\n", 36), Verdict::Decline},
      {"GET /a HTTP/1.1\r\nHost: x\r\nX: a\nb\r\n\r\n", Verdict::Decline},
      {std::string("GET /a\0 HTTP/1.1\r\nHost: x\r\n\r\n", 29), Verdict::Decline},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileRequestHead::Parse(c.bytes).verdict, c.verdict) << c.bytes;
  }
}

// The head's length covers its blank line only, so a request sent behind it stays for the next round.
TEST(FileRequestHeadTest, PipelinedRequestsAreReadOneHeadAtATime) {
  // 35 bytes: 22 of request line, 2 of line end, 7 of Host and 4 for the last line end and the
  // blank line.
  const std::string first = "HEAD /x%21y?q HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string bytes = first + "GET /z HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto head = FileRequestHead::Parse(bytes);
  ASSERT_EQ(head.verdict, Verdict::Answer);
  EXPECT_TRUE(head.head);
  EXPECT_EQ(head.method, "HEAD");
  // The target stays as sent: %21 is not decoded to an exclamation mark and the query is not cut
  // off.
  EXPECT_EQ(head.target, "/x%21y?q");
  EXPECT_EQ(head.version, "HTTP/1.1");
  // 35 is also the offset of the second request's G, so dropping that many bytes leaves the next
  // head at the front.
  EXPECT_EQ(head.length, first.size());
}

}  // namespace

/*
 * Runs a state machine over the incoming bytes. Feed switches on state_ and loops until its input
 * is used up or the parse fails; the line states gather text in line_ through TakeLine, so a line
 * may be split across calls. Once a line is whole, the On... methods interpret it and choose the
 * next state, and OnHeadEnd settles how the body is framed. Done and Failed are left only through
 * Begin, so a parser is begun anew for each answer. Close has to follow the end of the connection,
 * because a body framed by that end completes nowhere else.
 */
#include "engine/net/http_response_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nuvo {
namespace {

// A chunk-size line: the size in hex and any chunk extensions.
constexpr std::size_t kMaxChunkLine = 1024;

// Bytes go through unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can be.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithIgnoreCase(a, b); }

// The result is a view into the caller's text, so it lasts only as long as that text stays
// unchanged.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls `each` with every comma-separated token of a header value, trimmed.
template <typename Each>
void ForEachToken(std::string_view value, Each each) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    each(Trim(value.substr(0, comma)));
    // A trailing comma gives no extra token: "chunked," yields just "chunked", because the emptied
    // value ends the loop. An empty token between two commas is still passed on.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

}  // namespace

void HttpResponseParser::Begin(bool headRequest) {
  *this = HttpResponseParser();
  // Set after the reset, which would otherwise put it back to false.
  headRequest_ = headRequest;
}

void HttpResponseParser::Fail(std::string text) {
  state_ = State::Failed;
  failure_ = std::move(text);
}

// A false return means either that more bytes are needed or that the limit was passed; state_
// tells the two apart.
bool HttpResponseParser::TakeLine(const char*& at, const char* end, std::size_t limit, const char* what) {
  const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
  const char* stop = newline ? newline : end;
  const std::size_t counted = state_ == State::ChunkSize ? 0 : headerBytes_;
  // Checked before the append, so line_ cannot outgrow the limit even when a line without an end
  // arrives in many small pieces.
  if (counted + line_.size() + static_cast<std::size_t>(stop - at) > limit) {
    Fail(std::string("Failure when receiving data from the peer: ") + what + " longer than " + std::to_string(limit) +
         " bytes");
    return false;
  }
  line_.append(at, stop);
  at = newline ? newline + 1 : end;
  // A partial line stays in line_ for the next call. With "Age: 5\r" and then "\n", the first call
  // stores 7 bytes and returns false; the second finds the break, counts 8 bytes and strips the
  // '\r'.
  if (!newline) return false;
  if (state_ != State::ChunkSize) headerBytes_ += line_.size() + 1;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

void HttpResponseParser::OnStatusLine() {
  // "HTTP/1.x NNN reason"
  const std::string_view line = line_;
  // Twelve characters are the shortest accepted line, "HTTP/1.1 200" with no reason text. The size
  // test comes first because the later ones index up to line[11].
  if (line.size() < 12 || !StartsWithIgnoreCase(line, "HTTP/1.") || !std::isdigit(static_cast<unsigned char>(line[7])) ||
      line[8] != ' ' || !std::isdigit(static_cast<unsigned char>(line[9])) ||
      !std::isdigit(static_cast<unsigned char>(line[10])) || !std::isdigit(static_cast<unsigned char>(line[11])) ||
      (line.size() > 12 && line[12] != ' ')) {
    Fail(StartsWithIgnoreCase(line, "HTTP/") ? "Weird server reply: unreadable status line"
                                             : "Unsupported protocol: Received HTTP/0.9 when not allowed");
    return;
  }
  http10_ = line[7] == '0';
  status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  if (status_ < 100) Fail("Weird server reply: unreadable status line");
}

void HttpResponseParser::OnHeaderLine(Reader& reader) {
  if (line_.find('\0') != std::string::npos) {
    Fail("Weird server reply: Nul byte in header");
    return;
  }
  // The reader gets the line before it is interpreted, so it also sees lines without a colon,
  // which are skipped below.
  if (!reader.OnAnswerLine(line_)) {
    Fail({});
    return;
  }
  const std::size_t colon = line_.find(':');
  if (colon == std::string::npos || colon == 0) return;
  const std::string_view name = Trim(std::string_view(line_).substr(0, colon));
  const std::string_view value = Trim(std::string_view(line_).substr(colon + 1));
  if (EqualsIgnoreCase(name, "Content-Length")) {
    std::uint64_t n = 0;
    bool readable = !value.empty();
    for (const char c : value) {
      // Tested before multiplying, so n cannot wrap: the largest n let through is
      // 922337203685477580, and ten times that plus 9 still fits in 64 bits.
      if (!std::isdigit(static_cast<unsigned char>(c)) || n > (UINT64_MAX >> 1) / 10) {
        readable = false;
        break;
      }
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A repeated Content-Length is accepted only when it gives the same number; two different
    // lengths would leave the end of the body ambiguous.
    if (!readable || (lengthSeen_ && n != length_)) {
      Fail("Weird server reply: Invalid Content-Length: " + std::string(value));
      return;
    }
    lengthSeen_ = true;
    length_ = n;
  } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
    // Chunked when it is the last coding; any other last coding runs to the end of the connection.
    bool last = false;
    // Each token overwrites the flag, so the last one decides: "gzip, chunked" leaves it true.
    ForEachToken(value, [&](std::string_view token) { last = EqualsIgnoreCase(token, "chunked"); });
    chunked_ = last;
    if (!last) closeAsked_ = true;
  } else if (EqualsIgnoreCase(name, "Connection")) {
    ForEachToken(value, [&](std::string_view token) {
      if (EqualsIgnoreCase(token, "close")) closeAsked_ = true;
      if (EqualsIgnoreCase(token, "keep-alive")) keepAliveAsked_ = true;
    });
  } else if (EqualsIgnoreCase(name, "Location")) {
    location_ = std::string(value);
  }
}

void HttpResponseParser::OnHeadEnd(Reader& reader) {
  if (status_ < 200) {
    if (status_ == 101) {
      Fail("Weird server reply: an upgrade nobody asked for");
      return;
    }
    // An interim answer: the real one follows on the same connection.
    const std::size_t counted = headerBytes_;
    // Begin wipes both values, so they are carried over. Keeping the byte count makes a run of
    // interim answers share one head limit instead of getting a fresh one each time.
    const bool head = headRequest_;
    Begin(head);
    headerBytes_ = counted;
    return;
  }
  // HTTP/1.0 closes unless keep-alive was asked for, later 1.x versions stay open unless close
  // was; close wins when both are named.
  keepAlive_ = http10_ ? keepAliveAsked_ && !closeAsked_ : !closeAsked_;
  deliverBody_ = reader.OnAnswerHead(status_);
  // The order of these cases matters: a bodiless answer may still announce a length, and chunked
  // framing takes precedence over Content-Length.
  if (headRequest_ || status_ == 204 || status_ == 304) {
    framing_ = Framing::None;
    state_ = State::Done;
  } else if (chunked_) {
    framing_ = Framing::Chunked;
    state_ = State::ChunkSize;
  } else if (lengthSeen_) {
    framing_ = Framing::Length;
    remaining_ = length_;
    // An empty body is finished here, since Feed would not leave Body until further bytes came.
    state_ = length_ == 0 ? State::Done : State::Body;
  } else {
    framing_ = Framing::UntilClose;
    state_ = State::Body;
  }
}

void HttpResponseParser::OnChunkSizeLine() {
  std::uint64_t size = 0;
  std::size_t digits = 0;
  for (; digits < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[digits])); ++digits) {
    // With the top five bits clear, multiplying by 16 stays below 2^63. Sixteen digits starting
    // with 7 still pass; "8000000000000000" fails at its last digit.
    if (size >> 59) {
      Fail("Failure when receiving data from the peer: Too long hexadecimal number in chunked-encoding");
      return;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line_[digits])));
    size = size * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  const std::string_view rest = Trim(std::string_view(line_).substr(digits));
  // For "1A;x=1" the loop stops after two digits with size 26, and the rest starts with ';', an
  // extension that is ignored. A line without a leading hex digit is refused.
  if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
    Fail("Failure when receiving data from the peer: Illegal or missing hexadecimal sequence in chunked-encoding");
    return;
  }
  remaining_ = size;
  state_ = size == 0 ? State::Trailer : State::ChunkData;
}

void HttpResponseParser::Feed(const char* data, std::size_t size, Reader& reader) {
  const char* at = data;
  const char* const end = data + size;
  while (at < end) {
    switch (state_) {
      case State::StatusLine:
        if (!TakeLine(at, end, kMaxHeaderBytes, "the answer's head")) {
          // Garbage is told at once rather than after 100 KiB of it.
          if (state_ != State::Failed && line_.size() >= 5 && !StartsWithIgnoreCase(line_, "HTTP/"))
            Fail("Unsupported protocol: Received HTTP/0.9 when not allowed");
          break;
        }
        OnStatusLine();
        if (state_ == State::Failed) break;
        if (!reader.OnAnswerLine(line_)) {
          Fail({});
          break;
        }
        line_.clear();
        state_ = State::HeaderLine;
        break;
      case State::HeaderLine:
        if (!TakeLine(at, end, kMaxHeaderBytes, "the answer's head")) break;
        if (line_.empty()) {
          OnHeadEnd(reader);
        } else {
          OnHeaderLine(reader);
        }
        line_.clear();
        break;
      case State::Body: {
        std::size_t n = static_cast<std::size_t>(end - at);
        // Stops at the announced length. If 5 bytes are due and 8 arrive, 5 go to the reader, the
        // state becomes Done, and the next turn of the loop counts the other 3 as leftover.
        if (framing_ == Framing::Length) n = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining_));
        if (deliverBody_ && !reader.OnAnswerBody(at, n)) {
          Fail({});
          break;
        }
        at += n;
        if (framing_ == Framing::Length) {
          remaining_ -= n;
          if (remaining_ == 0) state_ = State::Done;
        }
        break;
      }
      case State::ChunkSize:
        if (!TakeLine(at, end, kMaxChunkLine, "a chunk-size line")) break;
        OnChunkSizeLine();
        line_.clear();
        break;
      case State::ChunkData: {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(end - at), remaining_));
        // A discarded body is still stepped through chunk by chunk, because that is how the end of
        // the answer is found.
        if (deliverBody_ && !reader.OnAnswerBody(at, n)) {
          Fail({});
          break;
        }
        at += n;
        remaining_ -= n;
        if (remaining_ == 0) state_ = State::ChunkDataEnd;
        break;
      }
      case State::ChunkDataEnd:
        if (!TakeLine(at, end, kMaxChunkLine, "a chunk's end")) break;
        if (!line_.empty()) Fail("Failure when receiving data from the peer: Malformed encoding found in chunked-encoding");
        // The guard keeps a failure set just above from being overwritten by the next state.
        if (state_ != State::Failed) state_ = State::ChunkSize;
        line_.clear();
        break;
      case State::Trailer:
        if (!TakeLine(at, end, kMaxHeaderBytes, "the answer's trailers")) break;
        // Trailer lines are read and dropped without reaching the reader; the empty line completes
        // the answer.
        if (line_.empty()) state_ = State::Done;
        line_.clear();
        break;
      case State::Done:
        leftover_ += static_cast<std::size_t>(end - at);
        return;
      case State::Failed:
        return;
    }
    if (state_ == State::Failed) return;
  }
}

void HttpResponseParser::Close() {
  switch (state_) {
    case State::Done:
    case State::Failed:
      return;
    case State::Body:
      // Here the close is the regular end of the body. With a Content-Length it is a cut: 10
      // announced and 4 received reports 6 remaining.
      if (framing_ == Framing::UntilClose) {
        state_ = State::Done;
        return;
      }
      Fail("Transferred a partial file: transfer closed with " + std::to_string(remaining_) +
           " bytes remaining to read");
      return;
    case State::StatusLine:
      // Separates a connection closed before a single byte from one cut inside the head. After an
      // interim answer headerBytes_ is above zero, so a close then counts as the latter.
      if (NothingYet()) {
        Fail("Server returned nothing (no headers, no data): Empty reply from server");
        return;
      }
      [[fallthrough]];
    case State::HeaderLine:
      Fail("Weird server reply: the connection closed within the answer's head");
      return;
    case State::ChunkSize:
    case State::ChunkData:
    case State::ChunkDataEnd:
    case State::Trailer:
      Fail("Transferred a partial file: transfer closed with outstanding read data remaining");
      return;
  }
}

}  // namespace nuvo

#pragma once
// Reads one HTTP/1.x answer as its bytes arrive, in pieces of any size: the status line and the
// headers, then the body framed by Content-Length, by chunks, or by the end of the connection. The
// client of our own (PlainHttpTransfer) feeds it what the socket gives; the parser hands each header
// line and each piece of body to its Reader and tells when the answer is complete.
//
// Hostile answers end in a failure text, never in unbounded memory: the status line and headers are
// held to kMaxHeaderBytes, a chunk-size line to a few hundred bytes, chunk sizes to 63 bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvo {

class HttpResponseParser {
 public:
  // libcurl's own limit on an answer's header section.
  static constexpr std::size_t kMaxHeaderBytes = 100 * 1024;

  // What the parser hands on. Returning false from either stops the parse (Failed(), with an empty
  // failure text: the reader knows why).
  class Reader {
   public:
    virtual ~Reader() = default;
    // Every line of every answer's head, the status line first, without its line break (interim 1xx
    // answers included, as libcurl reports them).
    virtual bool OnAnswerLine(std::string_view line) = 0;
    // The head of a final (non-1xx) answer is complete. False discards the body that follows (a
    // redirect that is followed); true hands it to OnAnswerBody.
    virtual bool OnAnswerHead(long status) = 0;
    virtual bool OnAnswerBody(const char* data, std::size_t size) = 0;
  };

  // Starts reading the answer to a request; `headRequest`: an answer to HEAD has no body.
  void Begin(bool headRequest);

  // Reads `size` bytes. Bytes after the end of the answer are not read (Leftover() counts them).
  void Feed(const char* data, std::size_t size, Reader& reader);
  // The peer closed the connection: completes an answer read to the close, or fails.
  void Close();

  bool Done() const { return state_ == State::Done; }
  bool Failed() const { return state_ == State::Failed; }
  // Why it failed, in libcurl's wording ("Weird server reply: ..."); empty when the reader stopped it.
  const std::string& Failure() const { return failure_; }
  // Nothing of the answer arrived yet (an idle connection the server closed gives no answer at all).
  bool NothingYet() const { return state_ == State::StatusLine && line_.empty() && headerBytes_ == 0; }

  long Status() const { return status_; }
  // The body length the final answer announced (Content-Length), once its head is read; -1 when it
  // announced none.
  std::int64_t AnnouncedLength() const {
    return framing_ == Framing::Length || (state_ == State::Done && lengthSeen_) ? static_cast<std::int64_t>(length_) : -1;
  }
  // The Location header of the final answer (empty when none).
  const std::string& Location() const { return location_; }
  // The connection may carry another request once this answer is done.
  bool KeepAlive() const { return keepAlive_ && framing_ != Framing::UntilClose && leftover_ == 0; }
  // Bytes fed after the answer's end.
  std::size_t Leftover() const { return leftover_; }

 private:
  enum class State { StatusLine, HeaderLine, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer, Done, Failed };
  enum class Framing { None, Length, Chunked, UntilClose };

  void Fail(std::string text);
  // Takes bytes up to a line's end into line_; true when a whole line is there.
  bool TakeLine(const char*& at, const char* end, std::size_t limit, const char* what);
  void OnStatusLine();
  void OnHeaderLine(Reader& reader);
  void OnHeadEnd(Reader& reader);
  void OnChunkSizeLine();

  State state_ = State::StatusLine;
  Framing framing_ = Framing::None;
  bool headRequest_ = false;
  bool deliverBody_ = true;
  bool keepAlive_ = true;
  bool http10_ = false;
  long status_ = 0;
  std::string line_;
  std::size_t headerBytes_ = 0;
  std::uint64_t remaining_ = 0;  // Length: body bytes still due; ChunkData: bytes of the chunk
  bool lengthSeen_ = false;
  std::uint64_t length_ = 0;
  bool chunked_ = false;
  bool closeAsked_ = false;
  bool keepAliveAsked_ = false;
  std::string location_;
  std::size_t leftover_ = 0;
  std::string failure_;
};

}  // namespace nuvo

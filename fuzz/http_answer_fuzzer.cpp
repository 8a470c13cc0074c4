// Feeds arbitrary bytes to the HTTP answer reader of the client of our own, whole and split in two at
// a point the input chooses, and the same bytes to its address reader. Besides never crashing: the two
// feeds end the same way with the same body, a body is never longer than its input, and an address
// that parses names a port in range and a target that starts with "/".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/http_address.h"
#include "engine/net/http_response_parser.h"

namespace {

struct Collect : nuvo::HttpResponseParser::Reader {
  std::string body;
  bool head = false;
  bool OnAnswerLine(std::string_view) override { return true; }
  bool OnAnswerHead(long status) override {
    if (status < 200 || status > 999) __builtin_trap();
    head = true;
    return true;
  }
  bool OnAnswerBody(const char* data, std::size_t size) override {
    body.append(data, size);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool headRequest = size > 0 && (data[0] & 1);
  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;

  nuvo::HttpResponseParser whole;
  nuvo::HttpResponseParser split;
  Collect wholeBody;
  Collect splitBody;
  whole.Begin(headRequest);
  split.Begin(headRequest);
  whole.Feed(text.data(), text.size(), wholeBody);
  split.Feed(text.data(), cut, splitBody);
  split.Feed(text.data() + cut, size - cut, splitBody);
  whole.Close();
  split.Close();
  if (whole.Done() != split.Done() || whole.Failure() != split.Failure() || wholeBody.body != splitBody.body)
    __builtin_trap();
  if (wholeBody.body.size() > size) __builtin_trap();
  if (whole.Done() == whole.Failed()) __builtin_trap();

  if (const auto address = nuvo::HttpAddress::Parse(text)) {
    if (address->port < 1 || address->port > 65535 || address->target.empty() || address->target[0] != '/')
      __builtin_trap();
    (void)address->HostHeader();
  }
  (void)nuvo::HttpAddress::Join("http://127.0.0.1:8080/a/b?c", text);
  return 0;
}

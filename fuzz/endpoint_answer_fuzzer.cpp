// Feeds arbitrary bytes to the readers of the version endpoint: the host's reading of an answer,
// which a record it gives survives written and read back, and the server's reading of its state file
// and of a request body, which refuse what they cannot use with a reason.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/content_format/remote_checks.h"
#include "framework/content_format/version_endpoint.h"

using holdfasts::content_format::VersionAnswer;
using holdfasts::content_format::VersionEndpoint;
using holdfasts::content_format::VersionRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<VersionAnswer> answer = VersionAnswer::FromJson(text)) {
    if (VersionAnswer::FromJson(answer->ToJson()) != answer) __builtin_trap();
    (void)holdfasts::content_format::RemoteChecks::AnswerProblem(*answer, "http://update.example/x");
  }
  try {
    (void)VersionEndpoint::ReadState(text);
  } catch (const std::runtime_error&) {
  }
  std::string error;
  if (!VersionRequest::Parse(text, error) && error.empty()) __builtin_trap();
  return 0;
}

#pragma once
// What addresses and names that arrive from the network may be before the host uses them: every
// address it fetches or opens is an absolute http or https address (never a file location or a
// path), https only once the answer itself came over https, and every name it joins into an address
// or a path is a plain file name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/content_format/version_endpoint.h"
#include "framework/content_format/version_record.h"

namespace holdfasts::content_format {

class RemoteChecks {
 public:
  static constexpr std::size_t MaxFileNameBytes = 255;
  // The most the host reads of each answer: a longer one fails as a network error, so a hostile
  // answer can neither fill the memory nor the disk.
  static constexpr std::uint64_t MaxEndpointAnswerBytes = 64 * 1024;
  static constexpr std::uint64_t MaxVersionFileBytes = 64 * 1024;
  static constexpr std::uint64_t MaxMd5ListBytes = 4 * 1024 * 1024;
  static constexpr std::uint64_t MaxDeltaListBytes = 4 * 1024 * 1024;

  // True for an address whose scheme is https (in any letter case).
  static bool IsHttps(std::string_view url);
  // True for a byte below 0x20 or 0x7F anywhere in `text`.
  static bool HasControlCharacter(std::string_view text);

  // Why `url` may not be used as an address from the network, or empty when it may: "http://" or
  // "https://" (any letter case; https only with `httpsOnly`), a host, no blank or control character.
  static std::string_view AddressProblem(std::string_view url, bool httpsOnly);
  // Why `name` is not a plain file name, or empty when it is: not empty, no "/", "\", "..", no control
  // character, at most MaxFileNameBytes bytes.
  static std::string_view FileNameProblem(std::string_view name);

  // The first problem of an endpoint answer received from `endpointUrl`, in words naming the field
  // ("url \"file:///x\": not an http or https address"), or empty: its `url` is an address (https when
  // the endpoint is), its `version` a plain file name. The value is quoted as it came, which may be
  // long: log the text through nuvo::Log::Body.
  static std::string AnswerProblem(const VersionAnswer& answer, std::string_view endpointUrl);
  // The same for a version record downloaded from `recordUrl`: its `ab_url` is an address (https when
  // the record came over https), its `app_url` empty or such an address, its `md5file` a plain file name, and so its `deltas` when it names one.
  static std::string RecordProblem(const VersionRecord& record, std::string_view recordUrl);
};

}  // namespace holdfasts::content_format

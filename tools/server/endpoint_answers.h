#pragma once
// The version endpoint's answers per platform, read from CDN/endpoint.json and re-read when it changes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/content_format/version_endpoint.h"

namespace holdfasts::server {

// One platform's answer; its url may be empty (the server then names its own address).
using PlatformAnswer = content_format::VersionAnswer;

// Thread-safe: the server's worker threads share one.
class EndpointAnswers {
 public:
  static constexpr std::string_view kFileName = content_format::VersionEndpoint::StateFile;

  explicit EndpointAnswers(std::filesystem::path stateFile);

  enum class Status {
    Found,
    UnknownPlatform,  // the state names no such platform
    NotPublished,     // no state file yet
    Unreadable,       // the state file is broken and no earlier state was read
  };
  struct Lookup {
    Status status = Status::NotPublished;
    PlatformAnswer answer;
    std::string error;  // for Unreadable
  };

  // The answer for `platform`, matched without regard to letter case ("android" finds "Android"), for
  // the install `installId` (empty: a request without one) while a release rolls out.
  // Checks the file's modification time and size first and re-reads it when they changed; a broken
  // file keeps the last good state and is reported once on standard error.
  Lookup Find(const std::string& platform, std::string_view installId = {});

  // Parses the state text (content_format::VersionEndpoint::ReadState); throws std::runtime_error
  // saying what is wrong.
  static std::map<std::string, PlatformAnswer> Parse(const std::string& text);

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
  bool loaded_ = false;  // a good state was read
  std::map<std::string, content_format::StagedRelease> releases_;  // keys lower-cased
  std::int64_t seenTime_ = 0;  // nanoseconds
  std::uintmax_t seenSize_ = 0;
  bool seen_ = false;
  std::string error_;
};

}  // namespace holdfasts::server

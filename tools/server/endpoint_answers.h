#pragma once
// The version endpoint's answers per platform, read from CDN/endpoint.json and re-read when it changes.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/content_format/version_endpoint.h"

namespace holdfasts::server {

// One platform's answer; its url may be empty (the server then names its own address).
using PlatformAnswer = content_format::VersionAnswer;

// Thread-safe: the server's worker threads share one. A lookup takes no lock and writes nothing that
// other threads read: the state read last is an immutable snapshot that a re-read replaces, and each
// thread keeps the one it used until the generation number says there is a newer one.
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
    // For Found, valid until this thread's next Find: the answer, and its JSON text as the endpoint
    // sends it ("ok" true), made once when the state was read.
    const PlatformAnswer* answer = nullptr;
    const std::string* json = nullptr;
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
  // The file as one stat saw it: a publish renames a new file into place, which changes both.
  struct Seen {
    bool exists = false;
    std::int64_t time = 0;  // nanoseconds
    std::uintmax_t size = 0;
    bool operator==(const Seen&) const = default;
  };
  // A platform's release with its answers' texts.
  struct Release {
    content_format::StagedRelease staged;
    std::string currentJson;
    std::string previousJson;  // when staged.previous
  };
  // What reading the file as `seen` left: the answers, or why there are none.
  struct State {
    std::uint64_t generation = 0;
    Seen seen;
    bool loaded = false;  // a good state was read (this time or before)
    std::map<std::string, Release> releases;  // keys lower-cased
    std::string error;
  };

  // The state for the file as `now` found it, read again if it changed since the last reading; kept
  // alive by the calling thread until its next call.
  const State& Current(const Seen& now);
  // The newest state, read again if it is not of the file as `now` found it.
  std::shared_ptr<const State> Reload(const Seen& now);

  const std::uint64_t id_;  // tells this instance from one made later at the same address
  std::filesystem::path file_;
  std::atomic<std::uint64_t> generation_{0};  // counts the states made; 0: none yet
  std::mutex mutex_;                          // over state_, and one re-read at a time
  std::shared_ptr<const State> state_;
};

}  // namespace holdfasts::server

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
#include "tools/server/file_change_watch.h"

namespace holdfasts::server {

// One platform's answer; its url may be empty (the server then names its own address).
using PlatformAnswer = content_format::VersionAnswer;

// Thread-safe: the server's worker threads share one. A lookup takes no lock and writes nothing that
// other threads read: the state read last is an immutable snapshot that a re-read replaces, and each
// thread keeps the one it used until the generation number says there is a newer one. Whether the
// file changed is asked of a FileChangeWatch on its folder (a stat of the path where none can be had).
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
    // Which reading of a state file they come from, unique among all EndpointAnswers: with `json`,
    // it names the answer text for as long as the process runs.
    std::uint64_t reading = 0;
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

  // This thread's copy of the newest state (a shared pointer copied by every request would make the
  // workers fight over its reference count).
  struct Kept {
    std::uint64_t owner = 0;  // id_
    std::uint64_t generation = 0;
    std::shared_ptr<const State> state;
  };
  Kept& Mine();
  Seen StatNow() const;
  // The newest state, read again if the file changed since; kept alive by the calling thread until
  // its next call.
  const State& Current();
  // A state for the file as `now` found it, made from a new reading (mutex_ held).
  std::shared_ptr<const State> ReloadLocked(const Seen& now);

  const std::uint64_t id_;  // tells this instance from one made later at the same address
  std::filesystem::path file_;
  FileChangeWatch watch_;             // when usable, stands in for the stat per request
  std::atomic<bool> taking_{false};   // notes taken, the new reading not made yet
  std::atomic<std::uint64_t> generation_{0};  // the newest state's; 0: none yet
  std::mutex mutex_;                          // over state_, and one re-read at a time
  std::shared_ptr<const State> state_;
};

}  // namespace holdfasts::server

#pragma once
// The CDN tree's release history: "releases.jsonl" at its root, one JSON record a line, appended by
// every publish, rollback and promote and never rewritten. Together with the append-only,
// content-addressed files it says what each channel served when, and lets a team go back to any
// release without copying a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/json/json_record.h"

namespace holdfasts::content {

struct ReleaseRecord {
  std::string action;       // "publish", "rollback", "promote" or "rollout"
  std::string time;         // UTC, "2026-01-31T09:12:03Z"
  std::string platform;     // "Android" or "iOS"
  std::string channel;      // "default" or a channel name
  std::string version;      // the content version label of the version record
  std::string versionFile;  // "<digest>!version.txt" in AssetBundles/<platform>/
  std::string url;          // the CDN base the endpoint hands out
  int minimumVer = 0;
  int permissionsVer = 0;
  std::string build;        // the digest of the build's MD5 list: the same build, the same digest
  bool signedRelease = false;  // a signature lies beside the version file
  int percent = 100;        // the share of installs the release reaches (records before rollouts: 100)
  std::int64_t sequence = 0;  // the channel's release number of a signed release; 0 unsigned
  std::string signature;      // the release statement's file name beside the version file; "" unsigned
  NUVO_JSON_FIELDS(ReleaseRecord, action, time, platform, channel, version, versionFile, url, minimumVer,
                   permissionsVer, build, signedRelease, percent, sequence, signature)

  // The next release number of a channel: one more than the highest its signed records carry.
  static std::int64_t NextSequence(const std::vector<ReleaseRecord>& history, const std::string& platform,
                                   const std::string& channel);
};

class ReleaseHistory {
 public:
  static constexpr const char* FileName = "releases.jsonl";

  // Appends one record and makes it durable. Throws ContentError.
  static void Append(const std::filesystem::path& cdn, const ReleaseRecord& record);

  // Every record, oldest first; none for a tree without history. A line that is not a record throws
  // ContentError naming the line.
  static std::vector<ReleaseRecord> Read(const std::filesystem::path& cdn);

  // The current UTC time as records write it.
  static std::string Now();
};

}  // namespace holdfasts::content

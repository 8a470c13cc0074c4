#pragma once
// `publish`: lays out a built bundle folder on the CDN tree under content-addressed names and records
// the version endpoint's answer for the platform and channel, and the release in the tree's history.
// Never removes what earlier publishes put there. Beside each listed file goes its zstd frame, and for
// each file changed since the previous release a delta from that release's file when it is small enough.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace holdfasts::content {

struct PublishOptions {
  std::filesystem::path out;   // the build's output folder (holds AssetBundles/)
  std::filesystem::path cdn;   // the CDN tree's root
  std::string platform;        // "Android" or "iOS"
  std::optional<std::string> url;  // CDN base for the version file; none: the version record's ab_url
  int minimumVer = 0;
  int permissionsVer = 0;
  std::string channel = "default";  // whose endpoint answer changes
  // A `url` other than the build's ab_url is refused (the host would fetch the version file from one
  // address and the bundles from the other); with `force` it is only warned about.
  bool force = false;
  std::optional<std::filesystem::path> signKey;  // Ed25519 private key (PEM): sign the version file
  int zstdLevel = 19;  // the level of the zstd frames written beside each listed file
  bool compress = true;  // false: no zstd frames, and no "compression" key in the version record
  // The release deltas are made from: a version label or version file name published before on this
  // platform; none: what the channel serves now (no deltas when it serves nothing).
  std::optional<std::string> previous;
  // The share of installs the release reaches (1..100); below 100 the others keep what the channel
  // served before (`rollout` widens or narrows it later).
  int percent = 100;
  // With signKey: how long the release statement stays valid (hosts refuse it afterwards).
  int expiresDays = 30;
};

struct PublishResult {
  std::filesystem::path platformFolder;  // CDN/AssetBundles/<platform>
  std::string versionName;               // "<digest>!version.txt"
  std::size_t copied = 0;                // files written by this run
  std::size_t kept = 0;                  // files already in place with the right content
  std::filesystem::path stateFile;
  std::string channel;
  std::string version;                   // the content version label
  std::string build;                     // the digest of the build's MD5 list
  std::string signatureName;             // "<digest>!version.txt.sig" when signed
  std::size_t compressed = 0;            // zstd frames written by this run
  std::string previousVersionFile;       // the release the deltas start from; empty: none
  std::string deltasName;                // "<digest>!deltas.txt" when there are deltas
  std::size_t deltas = 0;                // deltas listed
  std::size_t deltasSkipped = 0;         // deltas not published: over 60% of the compressed file
  std::vector<std::string> warnings;
};

class CdnPublisher {
 public:
  // Checks every listed file against the MD5 list before anything is written. Throws ContentError.
  static PublishResult Publish(const PublishOptions& options);
};

}  // namespace holdfasts::content

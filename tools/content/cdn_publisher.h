#pragma once
// `publish`: lays out a built bundle folder on the CDN tree under content-addressed names and records
// the version endpoint's answer for the platform and channel, and the release in the tree's history.
// Never removes what earlier publishes put there.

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
  std::vector<std::string> warnings;
};

class CdnPublisher {
 public:
  // Checks every listed file against the MD5 list before anything is written. Throws ContentError.
  static PublishResult Publish(const PublishOptions& options);
};

}  // namespace holdfasts::content

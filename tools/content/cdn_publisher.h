#pragma once
// `publish`: lays out a built bundle folder on the CDN tree under content-addressed names and records
// the version endpoint's answer for the platform. Never removes what earlier publishes put there.

#include <filesystem>
#include <optional>
#include <string>

namespace holdfasts::content {

struct PublishOptions {
  std::filesystem::path out;   // the build's output folder (holds AssetBundles/)
  std::filesystem::path cdn;   // the CDN tree's root
  std::string platform;        // "Android" or "iOS"
  std::optional<std::string> url;  // CDN base for the version file; none: the version record's ab_url
  int minimumVer = 0;
  int permissionsVer = 0;
};

struct PublishResult {
  std::filesystem::path platformFolder;  // CDN/AssetBundles/<platform>
  std::string versionName;               // "<digest>!version.txt"
  std::size_t copied = 0;                // files written by this run
  std::size_t kept = 0;                  // files already in place with the right content
  std::filesystem::path stateFile;
};

class CdnPublisher {
 public:
  // Checks every listed file against the MD5 list before anything is written. Throws ContentError.
  static PublishResult Publish(const PublishOptions& options);
};

}  // namespace holdfasts::content

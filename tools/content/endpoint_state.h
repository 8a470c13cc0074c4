#pragma once
// The files in the CDN tree that hold, per channel and platform, the version endpoint's answer; the
// update server reads them. Format: {"<platform>": {"ok":true,"version":...,"url":...,"minimumVer":N,
// "permissionsVer":N}}, in "endpoint.json" for the default channel and "channels/<name>/endpoint.json"
// for another.

#include <filesystem>
#include <map>
#include <string>

#include "framework/content_format/version_endpoint.h"

namespace holdfasts::content {

class EndpointState {
 public:
  // Sets the answer of `platform` in the state file of `channel`, keeping the other platforms'
  // answers and any other keys; the file is replaced in one step. Throws ContentError.
  static std::filesystem::path Record(const std::filesystem::path& cdn, const std::string& channel,
                                      const std::string& platform, const content_format::VersionAnswer& answer);
  // Record for a release that reaches a percentage of the installs (the rest keep `previous`).
  static std::filesystem::path Record(const std::filesystem::path& cdn, const std::string& channel,
                                      const std::string& platform, const content_format::StagedRelease& release);

  // The answers of `channel` keyed by platform in lower case; empty when it has no state file.
  // Throws ContentError when the file cannot be read or parsed.
  static std::map<std::string, content_format::VersionAnswer> Read(const std::filesystem::path& cdn,
                                                                   const std::string& channel);
  // Read with each platform's rollout.
  static std::map<std::string, content_format::StagedRelease> ReadStaged(const std::filesystem::path& cdn,
                                                                         const std::string& channel);
};

}  // namespace holdfasts::content

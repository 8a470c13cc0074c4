#pragma once
// The file in the CDN tree that holds, per platform, the version endpoint's answer; the update
// server reads it. Format: {"<platform>": {"ok":true,"version":...,"url":...,"minimumVer":N,"permissionsVer":N}}.

#include <filesystem>
#include <string>

#include "framework/content_format/version_endpoint.h"

namespace holdfasts::content {

class EndpointState {
 public:
  // Sets the answer of `platform` in `cdn`/endpoint.json, keeping the other platforms' answers and
  // any other keys; the file is replaced in one step. Throws ContentError.
  static std::filesystem::path Record(const std::filesystem::path& cdn, const std::string& platform,
                                      const content_format::VersionAnswer& answer);
};

}  // namespace holdfasts::content

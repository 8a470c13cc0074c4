#pragma once
// The file in the CDN tree that holds, per platform, the version endpoint's answer; the update
// server reads it. Format: {"<platform>": {"ok":true,"version":...,"url":...,"minimumVer":N,"permissionsVer":N}}.

#include <filesystem>
#include <string>

namespace holdfasts::content {

struct EndpointAnswer {
  bool ok = true;
  std::string version;  // "<digest>!version.txt"
  std::string url;      // CDN base, no trailing "/"
  int minimumVer = 0;
  int permissionsVer = 0;
};

class EndpointState {
 public:
  static constexpr const char* kFileName = "endpoint.json";

  // Sets the answer of `platform` in `cdn`/endpoint.json, keeping the other platforms' answers and
  // any other keys; the file is replaced in one step. Throws ContentError.
  static std::filesystem::path Record(const std::filesystem::path& cdn, const std::string& platform,
                                      const EndpointAnswer& answer);
};

}  // namespace holdfasts::content

#pragma once
// Release channels. A channel is a path prefix of the version endpoint
// ("/<channel>/service/newGameVersion/getNewVersion"), so a staging group is simply given another
// server base address; the request and the answer stay the same. The default channel has no prefix.
// In the CDN tree each channel keeps its own endpoint state; the published files are shared.

#include <optional>
#include <string>
#include <string_view>

namespace holdfasts::content_format {

class ReleaseChannel {
 public:
  // How the default channel is named on command lines and in the release history.
  static constexpr std::string_view Default = "default";

  // 1 to 64 ASCII letters, digits, '-' or '_', starting with a letter or digit ("default" included).
  static bool IsValidName(std::string_view name);

  // The endpoint state file of `channel` relative to the CDN root: "endpoint.json" for the default
  // channel, "channels/<channel>/endpoint.json" for another. `channel` must be valid.
  static std::string StateFile(std::string_view channel);

  // The version endpoint's path on the update server for `channel`.
  static std::string EndpointPath(std::string_view channel);

  // The channel whose endpoint path `path` is: "default" for the bare path; none when `path` is no
  // channel's endpoint path (or names an invalid channel).
  static std::optional<std::string> OfEndpointPath(std::string_view path);
};

}  // namespace holdfasts::content_format

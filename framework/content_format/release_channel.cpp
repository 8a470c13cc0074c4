/*
 * Turns a channel name into its state file and endpoint path, and an endpoint path back into its
 * channel. EndpointPath puts "/<channel>" before the shared path; OfEndpointPath cuts that prefix
 * off again and lets IsValidName judge it.
 */
#include "framework/content_format/release_channel.h"

#include "framework/content_format/version_endpoint.h"

namespace holdfasts::content_format {
namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool ReleaseChannel::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '-' || name.front() == '_') return false;
  for (const char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

std::string ReleaseChannel::StateFile(std::string_view channel) {
  if (channel == Default) return std::string(VersionEndpoint::StateFile);
  return "channels/" + std::string(channel) + "/" + std::string(VersionEndpoint::StateFile);
}

std::string ReleaseChannel::EndpointPath(std::string_view channel) {
  if (channel == Default) return std::string(VersionEndpoint::Path);
  return "/" + std::string(channel) + std::string(VersionEndpoint::Path);
}

std::optional<std::string> ReleaseChannel::OfEndpointPath(std::string_view path) {
  if (path == VersionEndpoint::Path) return std::string(Default);
  if (!path.starts_with('/') || !path.ends_with(VersionEndpoint::Path)) return std::nullopt;
  // For "/beta" before the shared path of length L, the count is 5 + L - 1 - L = 4, which leaves
  // "beta".
  const std::string_view channel = path.substr(1, path.size() - 1 - VersionEndpoint::Path.size());
  // "default" as a prefix is refused, so the default channel answers to the bare path alone.
  if (!IsValidName(channel) || channel == Default) return std::nullopt;
  return std::string(channel);
}

}  // namespace holdfasts::content_format

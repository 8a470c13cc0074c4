/*
 * Reads and updates the JSON file that holds, for one channel, the version endpoint's answer per
 * platform. Recording reads the whole file, lets VersionEndpoint merge in one platform's release
 * and writes the text back. The plain-answer forms are thin layers over the staged ones.
 */
#include "tools/content/endpoint_state.h"

#include <optional>
#include <stdexcept>

#include "engine/io/files.h"
#include "framework/content_format/release_channel.h"
#include "tools/content/content_error.h"

namespace holdfasts::content {

using content_format::VersionEndpoint;

using content_format::ReleaseChannel;

std::filesystem::path EndpointState::Record(const std::filesystem::path& cdn, const std::string& channel,
                                            const std::string& platform, const content_format::VersionAnswer& answer) {
  // Only current is set; the other fields keep the defaults of StagedRelease.
  content_format::StagedRelease release;
  release.current = answer;
  return Record(cdn, channel, platform, release);
}

std::filesystem::path EndpointState::Record(const std::filesystem::path& cdn, const std::string& channel,
                                            const std::string& platform, const content_format::StagedRelease& release) {
  const std::filesystem::path file = cdn / ReleaseChannel::StateFile(channel);
  // Stays empty when the channel has no file yet. A file that exists but cannot be read must stop
  // the call instead: passed on as absent, it would be overwritten and the other platforms'
  // answers lost.
  std::optional<std::string> state;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::string error;
    state = nuvo::Files::ReadAllText(file, &error);
    if (!state) throw ContentError("cannot read " + file.string() + ": " + error);
  }
  std::string text;
  try {
    text = VersionEndpoint::RecordInState(state, platform, release);
  } catch (const std::runtime_error& e) {
    throw ContentError(file.string() + " is not a JSON object (" + e.what() + "); fix or remove it and publish again");
  }
  std::string error;
  // Folders come first, since a named channel's own folder may not exist before its first release.
  if (!nuvo::Files::CreateParentFolders(file, &error) || !nuvo::Files::WriteAllText(file, text, &error))
    throw ContentError("cannot write " + file.string() + ": " + error);
  return file;
}

std::map<std::string, content_format::VersionAnswer> EndpointState::Read(const std::filesystem::path& cdn,
                                                                         const std::string& channel) {
  std::map<std::string, content_format::VersionAnswer> answers;
  // The map is a temporary owned by this loop, so its answers can be moved out; the rollout part
  // is dropped.
  for (auto& [platform, release] : ReadStaged(cdn, channel)) answers[platform] = std::move(release.current);
  return answers;
}

std::map<std::string, content_format::StagedRelease> EndpointState::ReadStaged(const std::filesystem::path& cdn,
                                                                               const std::string& channel) {
  const std::filesystem::path file = cdn / ReleaseChannel::StateFile(channel);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  std::string error;
  const auto text = nuvo::Files::ReadAllText(file, &error);
  if (!text) throw ContentError("cannot read " + file.string() + ": " + error);
  try {
    return VersionEndpoint::ReadStaged(*text);
  } catch (const std::runtime_error& e) {
    throw ContentError(file.string() + ": " + e.what());
  }
}

}  // namespace holdfasts::content

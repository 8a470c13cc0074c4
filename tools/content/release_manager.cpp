/*
 * Joins the release history with the channels' endpoint states and re-points channels at releases
 * already published. Rollback finds its target among the publish records, Promote takes what
 * another channel's state serves, and Rollout changes only the share of the release a channel has
 * now. Each of these builds a ReleaseRecord, writes the endpoint state and then appends the record
 * to the history. The refusals thrown here come before the state is written. List only reads, and
 * compares both sources to mark what is being served.
 */
#include "tools/content/release_manager.h"

#include "engine/io/files.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/release_statement.h"

#include <map>

#include "framework/content_format/content_names.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/version_endpoint.h"
#include "tools/content/content_error.h"
#include "tools/content/endpoint_state.h"

namespace holdfasts::content {
namespace {

using content_format::ContentNames;
using content_format::VersionAnswer;

// Publishes name the platforms "Android" and "iOS"; state files keep whatever case they were given.
std::string CanonicalPlatform(const std::string& lower) {
  if (lower == "android") return "Android";
  if (lower == "ios") return "iOS";
  // Other platforms keep their state key as their name. The history is compared by exact text, so
  // a publish under different capitals would not be found for them.
  return lower;
}

// The share of installs is not part of an answer; Promote adds it by wrapping the answer in a
// StagedRelease.
VersionAnswer AnswerOf(const ReleaseRecord& r) {
  VersionAnswer answer;
  answer.ok = true;
  answer.version = r.versionFile;
  answer.url = r.url;
  answer.minimumVer = r.minimumVer;
  answer.permissionsVer = r.permissionsVer;
  answer.signature = r.signature;
  return answer;
}

// The newest publish record of `versionFile` for `platform`, to label promoted releases.
const ReleaseRecord* PublishOf(const std::vector<ReleaseRecord>& history, const std::string& platform,
                               const std::string& versionFile) {
  // Searching from the back gives the latest label when the same version file was published more
  // than once. The pointer refers into `history`, which must outlive it.
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (it->action == "publish" && it->platform == platform && it->versionFile == versionFile) return &*it;
  return nullptr;
}

}  // namespace

std::vector<ReleaseListing> ReleaseManager::List(const std::filesystem::path& cdn,
                                                 const std::optional<std::string>& platform,
                                                 const std::optional<std::string>& channel) {
  std::map<std::string, std::map<std::string, VersionAnswer>> states;  // channel → platform → answer
  std::vector<ReleaseListing> out;
  for (const ReleaseRecord& r : ReleaseHistory::Read(cdn)) {
    if (platform && r.platform != *platform) continue;
    if (channel && r.channel != *channel) continue;
    // Each channel's state is read once, and only if a record passes the filters, so all rows of a
    // channel are compared with the same snapshot.
    if (!states.contains(r.channel)) states[r.channel] = EndpointState::Read(cdn, r.channel);
    const auto& state = states[r.channel];
    const auto found = state.find(content_format::VersionEndpoint::PlatformKey(r.platform));
    out.push_back({r, found != state.end() && found->second.version == r.versionFile});
  }
  // Only the newest record of what a channel serves is marked current.
  std::map<std::pair<std::string, std::string>, bool> seen;
  // A version file can match several records: after publish A, publish B and rollback to A, the
  // first and third both match. Walking from the newest, the rollback keeps its mark and the first
  // publish loses it.
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    if (!it->current) continue;
    auto& marked = seen[{it->record.channel, it->record.platform}];
    if (marked) it->current = false;
    marked = true;
  }
  return out;
}

ReleaseRecord ReleaseManager::Rollback(const std::filesystem::path& cdn, const std::string& platform,
                                       const std::string& version, const std::string& channel,
                                       const std::optional<std::string>& signingKey, int expiresDays) {
  const std::vector<ReleaseRecord> history = ReleaseHistory::Read(cdn);
  const ReleaseRecord* target = nullptr;
  // The newest match wins when a label was used twice. The channel is not compared, so a release
  // published to one channel can be given to another.
  for (auto it = history.rbegin(); it != history.rend() && !target; ++it)
    if (it->action == "publish" && it->platform == platform && (it->version == version || it->versionFile == version))
      target = &*it;
  if (!target)
    throw ContentError("no release \"" + version + "\" was published for " + platform + " in " + cdn.string() +
                       " (holdfasts-content releases lists them)");
  // The history keeps a record even after its file is deleted; without this check the channel
  // could be pointed at a file that hosts cannot fetch.
  const std::filesystem::path versionFile = cdn / ContentNames::BundlesFolder / platform / target->versionFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(versionFile, ec))
    throw ContentError("the version file " + versionFile.string() + " of release \"" + version +
                       "\" is gone from the CDN tree; publish that build again");
  // The copy brings along the target's address, minimum versions and build digest. Without a
  // signing key it also keeps the target's own sequence and signature.
  ReleaseRecord record = *target;
  record.action = "rollback";
  record.time = ReleaseHistory::Now();
  record.channel = channel;
  if (signingKey) {
    const std::optional<std::string> digest = content_format::CdnAddress::DigestInName(record.versionFile);
    if (!digest) throw ContentError("the version file " + record.versionFile + " has no digest in its name to sign");
    std::string error;
    // The old digest gets a new, higher number: with signed releases 1 to 3 on the channel, going
    // back to release 1 is signed as 4.
    const auto statement = content_format::ReleaseStatement::Make(
        *signingKey, *digest, channel, ReleaseRecord::NextSequence(history, platform, channel),
        content_format::ReleaseStatement::ExpiresIn(expiresDays), true, error);
    if (!statement) throw ContentError("cannot sign the rollback: " + error);
    record.sequence = statement->sequence;
    record.signature = statement->FileName(record.versionFile);
    record.signedRelease = true;
    const std::filesystem::path file = cdn / content_format::ContentNames::BundlesFolder / platform / record.signature;
    // The statement is written before the state names it, so no answer refers to a signature file
    // that is not there yet.
    if (!nuvo::Files::WriteAllText(file, statement->ToText(), &error))
      throw ContentError("cannot write " + file.string() + ": " + error);
  }
  // The state is what switches the channel. It goes first, so if Record throws, the history gains
  // no line for a rollback that did not happen.
  EndpointState::Record(cdn, channel, platform, AnswerOf(record));
  ReleaseHistory::Append(cdn, record);
  return record;
}

std::vector<ReleaseRecord> ReleaseManager::Promote(const std::filesystem::path& cdn, const std::string& from,
                                                   const std::string& to, const std::optional<std::string>& platform,
                                                   int percent) {
  if (from == to) throw ContentError("--from and --to name the same channel \"" + from + "\"");
  const auto source = EndpointState::Read(cdn, from);
  const std::vector<ReleaseRecord> history = ReleaseHistory::Read(cdn);
  std::vector<ReleaseRecord> promoted;
  // Only collects. Writing waits for the second loop, so a request that matches no platform fails
  // with `to` unchanged.
  for (const auto& [lower, answer] : source) {
    const std::string name = CanonicalPlatform(lower);
    // State keys are compared with the platform's key form, not with the name as the caller typed
    // it.
    if (platform && content_format::VersionEndpoint::PlatformKey(*platform) != lower) continue;
    ReleaseRecord record;
    // The publish record supplies what an answer lacks, such as the version label and build
    // digest. If there is none, those fields keep their defaults. The file, address and minimum
    // versions below come from the answer, since that is what `from` serves.
    if (const ReleaseRecord* published = PublishOf(history, name, answer.version)) record = *published;
    record.action = "promote";
    record.time = ReleaseHistory::Now();
    record.platform = name;
    record.channel = to;
    record.versionFile = answer.version;
    record.url = answer.url;
    record.minimumVer = answer.minimumVer;
    record.permissionsVer = answer.permissionsVer;
    record.percent = percent;
    promoted.push_back(record);
  }
  if (promoted.empty())
    throw ContentError("channel \"" + from + "\" serves nothing" + (platform ? " for " + *platform : std::string()) +
                       " to promote");
  // Read before any write, because this is what the installs outside the share keep.
  const auto before = EndpointState::Read(cdn, to);
  for (ReleaseRecord& record : promoted) {
    const auto served = before.find(content_format::VersionEndpoint::PlatformKey(record.platform));
    // A null previous answer means `to` served nothing on this platform yet.
    const auto staged = content_format::StagedRelease::RollingOut(AnswerOf(record), percent,
                                                                  served != before.end() ? &served->second : nullptr);
    // Records the share RollingOut settled on, so the history agrees with the state written next.
    record.percent = staged.percent;
    EndpointState::Record(cdn, to, record.platform, staged);
    ReleaseHistory::Append(cdn, record);
  }
  return promoted;
}

ReleaseRecord ReleaseManager::Rollout(const std::filesystem::path& cdn, const std::string& platform,
                                      const std::string& channel, int percent) {
  if (percent < 1 || percent > 100) throw ContentError("--percent " + std::to_string(percent) + ": use 1 to 100");
  // ReadStaged also gives the release before the current one, which the checks below need.
  auto releases = EndpointState::ReadStaged(cdn, channel);
  const auto it = releases.find(content_format::VersionEndpoint::PlatformKey(platform));
  if (it == releases.end())
    throw ContentError("channel \"" + channel + "\" serves nothing to " + platform + "; publish a release first");
  content_format::StagedRelease staged = it->second;
  if (percent < 100 && !staged.previous)
    throw ContentError("channel \"" + channel + "\" serves one release to " + platform +
                       " to everyone: a rollout below 100 percent needs a release before it (publish --percent)");
  staged.percent = percent;
  // Reaching 100 is one-way for this release: 10 to 50 to 100 works, but a later 50 is refused
  // above because no previous release is left.
  if (percent == 100) staged.previous.reset();
  const std::vector<ReleaseRecord> history = ReleaseHistory::Read(cdn);
  ReleaseRecord record;
  if (const ReleaseRecord* published = PublishOf(history, platform, staged.current.version)) record = *published;
  record.action = "rollout";
  record.time = ReleaseHistory::Now();
  record.platform = platform;
  record.channel = channel;
  record.versionFile = staged.current.version;
  record.url = staged.current.url;
  record.minimumVer = staged.current.minimumVer;
  record.permissionsVer = staged.current.permissionsVer;
  record.percent = percent;
  // Below 100 the previous release is written back with the new share, so a later Rollout can
  // still change it.
  EndpointState::Record(cdn, channel, platform, staged);
  ReleaseHistory::Append(cdn, record);
  return record;
}

}  // namespace holdfasts::content

#pragma once
// `releases`, `rollback` and `promote`: what was published, and re-pointing a channel's endpoint
// state at a release that is already in the CDN tree. Nothing is copied or deleted: the files are
// content-addressed and stay; only the small state file of the channel changes, in one step, and the
// update server picks it up with its next request.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/content/release_history.h"

namespace holdfasts::content {

struct ReleaseListing {
  ReleaseRecord record;
  bool current = false;  // the record's channel serves this version file to its platform right now
};

class ReleaseManager {
 public:
  // The history, oldest first, limited to a platform and/or a channel when given.
  static std::vector<ReleaseListing> List(const std::filesystem::path& cdn, const std::optional<std::string>& platform,
                                          const std::optional<std::string>& channel);

  // Points `channel`'s answer for `platform` at the newest published release whose version label (or
  // version file name) is `version`, with the address and versions it was published with. Throws
  // ContentError when no such release was published or its version file is gone.
  // With `signingKey` (a private key's PEM text) it writes a signed rollback statement: the target's
  // version file with the channel's next release number, so hosts that installed a later signed
  // release accept going back. Without it, hosts that check signatures keep the later release.
  static ReleaseRecord Rollback(const std::filesystem::path& cdn, const std::string& platform,
                                const std::string& version, const std::string& channel,
                                const std::optional<std::string>& signingKey = std::nullopt, int expiresDays = 30);

  // Gives channel `to` what channel `from` serves now, for `platform` or for every platform `from`
  // has. Throws ContentError when `from` has nothing to give.
  // With `percent` below 100 the releases reach that share of `to`'s installs and the others keep
  // what `to` served before.
  static std::vector<ReleaseRecord> Promote(const std::filesystem::path& cdn, const std::string& from,
                                            const std::string& to, const std::optional<std::string>& platform,
                                            int percent = 100);

  // Widens or narrows what share of `channel`'s installs its current release for `platform` reaches
  // (1..100; at 100 everyone has it and the previous release is forgotten). Throws ContentError when
  // the channel serves nothing there, or when it serves one release only and `percent` is below 100
  // (there is nothing for the other installs to keep).
  static ReleaseRecord Rollout(const std::filesystem::path& cdn, const std::string& platform,
                               const std::string& channel, int percent);
};

}  // namespace holdfasts::content

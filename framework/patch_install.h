#pragma once
// A patch put into the writable bundle folder as one step that a kill cannot tear. Changed files are
// staged (verified) in ".patch/staging" under their digests; the commit writes a journal of what moves
// where, makes it durable, moves the replaced files aside into ".patch/previous", moves the staged
// files into place, then the MD5 list, then the version record, makes the moves durable and removes
// the journal. A start that finds a journal finishes it before anything reads the bundle folder, so
// the folder always holds exactly one version: the old one, or the new one whole.
//
// The replaced files stay in ".patch/previous" until the new version has started once; if it does
// not, RestorePrevious puts the previous install back (and the version is remembered as bad).

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/storage.h"
#include "framework/md5_data.h"

namespace Zel_Framework {

class PatchInstall {
 public:
  // `bundleFolder` is the writable bundle folder.
  explicit PatchInstall(std::filesystem::path bundleFolder);

  // The host's own folder inside the bundle folder (".patch"), and its parts.
  static constexpr std::string_view kFolderName = ".patch";
  std::filesystem::path Folder() const;
  std::filesystem::path StagingFolder() const;
  // Where the file with digest `md5` is staged.
  std::filesystem::path StagedPath(const std::string& md5) const;

  // At start, before anything reads the bundle folder: finishes a commit that a kill interrupted and
  // removes orphaned temporary files (of interrupted writes) from the bundle folder. True when a
  // commit was finished. Failures are logged; a journal that cannot be finished is left for the next
  // start.
  bool Recover();
  // Removes staged files whose digest is not in `digests` (leftovers of an earlier change list); the
  // partial compressed files and deltas of listed digests ("<digest>.zst", ".zpatch") stay for a range.
  void RemoveStagedExcept(const std::set<std::string>& digests);

  // Commits a patch whose `entries` are all staged and verified. `listFile` is the new MD5 list as
  // downloaded (it is moved into place as "MD5File.bytes"); `recordText` the new version record. On a
  // failure before the journal is durable nothing of the install changed; the error names the cause
  // and `fault` (when given) whether the disk refused. Durability is paid once: one sync of the file
  // system before the journal and one after the moves.
  bool Commit(const std::vector<MD5Data>& entries, const std::filesystem::path& listFile, std::string_view recordText,
              std::string& error, nuvo::StorageFault* fault = nullptr);

  // Whether the last commit's replaced files are still kept aside (its version has not started yet).
  bool HasPrevious() const;
  // Puts the previous install back: the kept files, list and record return, and files the commit
  // added are removed. False (logged) when it could not.
  bool RestorePrevious();
  // The new version started: the kept files go.
  void DropPrevious();

  // The version file name of a version that failed to start, so it is not installed again while the
  // endpoint still names it; none when there is no such record.
  std::optional<std::string> BadVersion() const;
  void RecordBadVersion(const std::string& versionFileName);
  void ClearBadVersion();

  // A release that cannot start: logs the one line "Version <version> refused (version file <name>,
  // digest <md5>): <why>; going back to the previous version", puts the previous install back and
  // records the version file as bad. False (logged) when there is no previous install or it could
  // not be put back; nothing is recorded then.
  bool FallBack(const std::string& version, const std::string& versionFileName, std::string_view why);

  // The start marker: written before the host hands over to a just-installed version, cleared once
  // the first scene after the hand-over has loaded. Found at the next start, it means that start
  // crashed. It holds the version file name and the version.
  struct StartingVersion {
    std::string versionFileName;
    std::string version;
  };
  void MarkStarting(const StartingVersion& starting);
  std::optional<StartingVersion> Starting() const;
  void ClearStarting();

 private:
  std::filesystem::path JournalPath() const;
  std::filesystem::path PreviousFolder() const;
  // Runs the moves of a journal text; false when one failed.
  bool RollForward(const std::string& journal, std::string& error);
  void RemoveOrphans();
  // The orphans of the open folder `folder` (closed on return) and of the folders inside it; `top`:
  // the bundle folder itself, where an uncommitted list goes too.
  static void RemoveOrphansIn(int folder, bool top);

  std::filesystem::path folder_;
};

}  // namespace Zel_Framework

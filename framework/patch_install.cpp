#include "framework/patch_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/md5_list.h"
#include "framework/staged_write_back.h"

namespace Zel_Framework {
namespace fs = std::filesystem;
using holdfasts::content_format::ContentNames;
using holdfasts::content_format::Md5List;
using holdfasts::content_format::Md5ListMode;

namespace {

constexpr std::string_view kJournalHeader = "holdfasts patch journal 1";
constexpr std::string_view kJournalEnd = "end";

std::string Relative(const fs::path& path, const fs::path& base) { return path.lexically_relative(base).generic_string(); }

bool AllOf(std::string_view text, bool (*is)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is);
}
bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Names of interrupted writes: AtomicFile's "<name>.<12 hex digits>.tmp", and the "<name>.<pid>-<n>.part"
// and ".download" files of earlier hosts. (Checked by hand: every start asks it of every installed file.)
bool IsOrphanName(std::string_view name) {
  if (name.ends_with(".tmp")) {
    name.remove_suffix(4);
    return name.size() > 13 && name[name.size() - 13] == '.' && AllOf(name.substr(name.size() - 12), IsLowerHex);
  }
  if (name.ends_with(".part"))
    name.remove_suffix(5);
  else if (name.ends_with(".download"))
    name.remove_suffix(9);
  else
    return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view counter = name.substr(dot + 1);
  const std::size_t dash = counter.find('-');
  return dash != std::string_view::npos && AllOf(counter.substr(0, dash), IsDigit) &&
         AllOf(counter.substr(dash + 1), IsDigit);
}

// A list downloaded for a patch that was never committed: "<32 hex digits>!MD5File.bytes".
bool IsDownloadedListName(std::string_view name) {
  const std::string_view tail = ContentNames::Md5ListFile;
  return name.size() == 33 + tail.size() && name[32] == '!' && name.ends_with(tail) &&
         AllOf(name.substr(0, 32), IsLowerHex);
}

// One step of a journal.
struct Step {
  enum class Kind { Move, Restore, Delete } kind;
  std::string from, to;
};

std::string StepLine(const Step& step) {
  switch (step.kind) {
    case Step::Kind::Move: return "move|" + step.from + "|" + step.to;
    case Step::Kind::Restore: return "restore|" + step.from + "|" + step.to;
    case Step::Kind::Delete: return "delete|" + step.to;
  }
  return {};
}

// Flushes a file's data (or a folder's entries) to disk; false when the disk refused.
bool SyncPath(const fs::path& path, bool folder) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  const bool ok = (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0;
  ::close(fd);
  return ok;
}

// Syncs of a commit's files run side by side on this many threads at most: each file's sync waits
// for its data, its inode and the disk's cache flush (or the file system's journal), and waits that
// overlap share the inode blocks, the journal's commits and the flushes, where one after the other
// each pays its own. 5,000 files of 16 KiB on an ext4 disk: 300 ms on 16 threads, 155 ms on 64, no
// better on 128 or 256.
constexpr std::size_t kSyncThreads = 64;
// Fewer files than this per thread are not worth a thread.
constexpr std::size_t kFilesPerSyncThread = 16;

// Makes the files durable, then the folders that name them (all on one file system), on several
// threads. The staged files' writing began during the download (StagedWriteBack); these syncs wait
// for it and write the rest. Measured and left: syncs begun while the download still runs (its file
// creations then waited on the inode blocks being written: the download got longer by more than the
// commit got shorter), and one sync of the whole file system (it also waits for every other
// program's unwritten data, hundreds of MiB on a busy machine).
void SyncAll(const std::vector<fs::path>& list, const std::set<fs::path>& folders) {
  if (!folders.empty() && nuvo::Storage::HeldInMemory(*folders.begin())) return;
  std::atomic<std::size_t> next{0};
  const auto syncSome = [&] {
    for (std::size_t i = next.fetch_add(1); i < list.size(); i = next.fetch_add(1)) SyncPath(list[i], false);
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t wanted = std::min(kSyncThreads, list.size() / kFilesPerSyncThread);
    try {
      for (std::size_t i = 1; i < wanted; ++i) helpers.emplace_back(syncSome);
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one share the rest.
    }
    syncSome();
  }  // every file synced before any folder
  for (const fs::path& folder : folders) SyncPath(folder, true);
}

// The folder part of "base/relative" ("a/b" in base gives base/a), as a text: thousands of names
// share a handful of folders, so no path is made per name.
std::string FolderOf(const std::string& base, const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? base : base + "/" + relative.substr(0, slash);
}

// Every folder a journal's moves touched, for the sync after them.
std::set<fs::path> FoldersOf(const std::vector<Step>& steps, const fs::path& base, const fs::path& previous) {
  std::set<std::string> names{base.string()};
  for (const Step& step : steps) {
    names.insert(FolderOf(base.string(), step.to));
    names.insert(FolderOf(previous.string(), step.to));
    if (!step.from.empty()) names.insert(FolderOf(base.string(), step.from));
  }
  std::set<fs::path> folders;
  for (const std::string& name : names) {
    std::error_code ec;
    if (fs::is_directory(name, ec)) folders.insert(fs::path(name).lexically_normal());
  }
  return folders;
}

std::optional<std::vector<Step>> ParseJournal(const std::string& text) {
  const std::vector<std::string> lines = nuvo::Files::SplitLines(text);
  if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != kJournalEnd) return std::nullopt;
  std::vector<Step> steps;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const auto a = line.find('|');
    if (a == std::string::npos) return std::nullopt;
    const std::string kind = line.substr(0, a);
    const auto b = line.find('|', a + 1);
    if (kind == "delete") {
      steps.push_back({Step::Kind::Delete, {}, line.substr(a + 1)});
    } else if ((kind == "move" || kind == "restore") && b != std::string::npos) {
      steps.push_back({kind == "move" ? Step::Kind::Move : Step::Kind::Restore, line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    } else {
      return std::nullopt;
    }
  }
  return steps;
}

bool Rename(const fs::path& from, const fs::path& to, std::string& error, nuvo::StorageFault* fault = nullptr) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  int err = errno;
  // The folder it goes into is made on the first move into it.
  if (err == ENOENT) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (!ec) {
      if (::rename(from.c_str(), to.c_str()) == 0) return true;
      err = errno;
    }
  }
  error = "cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(err);
  if (fault) *fault = nuvo::Storage::Classify(err);
  return false;
}

}  // namespace

PatchInstall::PatchInstall(fs::path bundleFolder) : folder_(std::move(bundleFolder)) {}

fs::path PatchInstall::Folder() const { return folder_ / kFolderName; }
fs::path PatchInstall::StagingFolder() const { return Folder() / "staging"; }
fs::path PatchInstall::StagedPath(const std::string& md5) const { return StagingFolder() / md5; }
fs::path PatchInstall::JournalPath() const { return Folder() / "journal"; }
fs::path PatchInstall::PreviousFolder() const { return Folder() / "previous"; }

bool PatchInstall::RollForward(const std::string& journal, std::string& error) {
  const std::optional<std::vector<Step>> steps = ParseJournal(journal);
  if (!steps) {
    error = "the journal " + JournalPath().string() + " is not readable";
    return false;
  }
  std::error_code ec;
  for (const Step& step : *steps) {
    const fs::path to = folder_ / step.to;
    if (step.kind == Step::Kind::Delete) {
      fs::remove_all(to, ec);
      continue;
    }
    const fs::path from = folder_ / step.from;
    // The common case in one call: a target not there yet (a new file of the patch). Otherwise
    // (a target in the way, a folder still to make, a file system without the call) the steps below.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) continue;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;  // moved before the interruption
    if (fs::exists(fs::symlink_status(to, ec))) {
      const fs::path aside = PreviousFolder() / step.to;
      if (step.kind == Step::Kind::Move && !fs::exists(fs::symlink_status(aside, ec))) {
        // Kept for the fallback until the new version has started once.
        if (!Rename(to, aside, error)) return false;
      } else {
        fs::remove_all(to, ec);
      }
    }
    if (!Rename(from, to, error)) return false;
  }
  return true;
}

bool PatchInstall::Recover() {
  std::error_code ec;
  bool finished = false;
  if (fs::exists(JournalPath(), ec)) {
    std::string error;
    const std::optional<std::string> journal = nuvo::Files::ReadAllText(JournalPath(), &error);
    if (journal && RollForward(*journal, error)) {
      if (auto steps = ParseJournal(*journal)) SyncAll({}, FoldersOf(*steps, folder_, PreviousFolder()));
      fs::remove(JournalPath(), ec);
      nuvo::Log::Info("Finished the interrupted install of a patch");
      finished = true;
    } else {
      nuvo::Log::Error("The interrupted install of a patch could not be finished: " + error);
    }
  }
  RemoveOrphans();
  return finished;
}

void PatchInstall::RemoveOrphans() {
  // Read with readdir rather than std::filesystem: every start walks every installed file, and most
  // of the cost would be the paths made for names that are not orphans.
  const int top = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top >= 0) RemoveOrphansIn(top, true);
}

void PatchInstall::RemoveOrphansIn(int folder, bool top) {
  DIR* listing = ::fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return;
  }
  std::vector<std::string> orphans;
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      // What the name is (a link counts as what it leads to; a link to a folder is not entered).
      struct stat info {};
      if (::fstatat(folder, entry->d_name, &info, 0) != 0) continue;
      type = S_ISREG(info.st_mode) ? DT_REG : (S_ISDIR(info.st_mode) && entry->d_type != DT_LNK) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      folders.emplace_back(name);
    } else if (type == DT_REG && (IsOrphanName(name) || (top && IsDownloadedListName(name)))) {
      // A list downloaded for a patch that was never committed is fetched again when a patch needs it.
      orphans.emplace_back(name);
    }
  }
  for (const std::string& name : orphans) ::unlinkat(folder, name.c_str(), 0);
  for (const std::string& name : folders) {
    const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (inner >= 0) RemoveOrphansIn(inner, false);  // a folder that cannot be read is skipped
  }
  ::closedir(listing);
}

void PatchInstall::RemoveStagedExcept(const std::set<std::string>& digests) {
  std::error_code ec;
  if (!fs::is_directory(StagingFolder(), ec)) return;
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(StagingFolder(), ec)) {
    // "<digest>", and the compressed file or delta of it that a cut transfer left ("<digest>.zst").
    const std::string name = entry.path().filename().string();
    const bool partial = name.ends_with(".zst") || name.ends_with(".zpatch");
    if (!digests.contains(partial ? name.substr(0, name.find('.')) : name)) stale.push_back(entry.path());
  }
  for (const fs::path& path : stale) fs::remove_all(path, ec);
}

bool PatchInstall::Commit(const std::vector<MD5Data>& entries, const fs::path& listFile, std::string_view recordText,
                          std::string& error, nuvo::StorageFault* fault) {
  std::error_code ec;
  if (fault) *fault = nuvo::StorageFault::None;
  // The replaced install of an earlier commit that never started is not worth keeping now.
  fs::remove_all(PreviousFolder(), ec);
  fs::create_directories(StagingFolder(), ec);
  if (ec) {
    error = "cannot create " + StagingFolder().string() + ": " + ec.message();
    if (fault) *fault = nuvo::Storage::Classify(ec.value());
    return false;
  }

  // What is staged, from one listing of the folder rather than a look-up of every file.
  std::unordered_set<std::string> stagedFiles;
  for (const fs::directory_entry& file : fs::directory_iterator(StagingFolder(), ec))
    if (file.is_regular_file(ec)) stagedFiles.insert(file.path().filename().string());
  std::vector<Step> steps;
  std::map<std::string, int> uses;
  for (const MD5Data& entry : entries) ++uses[entry.md5];
  for (const MD5Data& entry : entries) {
    const fs::path staged = StagedPath(entry.md5);
    if (!stagedFiles.contains(entry.md5)) {
      error = entry.name + " is not staged";
      return false;
    }
    fs::path source = staged;
    // Two names with one content: every use but the last moves a copy.
    if (--uses[entry.md5] > 0) {
      source = StagingFolder() / (entry.md5 + "." + std::to_string(uses[entry.md5]));
      std::string copyError;
      if (!nuvo::Files::CopyFile(staged, source, &copyError)) {
        error = copyError;
        if (fault) *fault = nuvo::StorageFault::Other;
        return false;
      }
    }
    steps.push_back({Step::Kind::Move, Relative(source, folder_), entry.name});
  }
  // A list downloaded under the local list's own name is in place already.
  if (listFile.lexically_normal() != (folder_ / ContentNames::Md5ListFile).lexically_normal())
    steps.push_back({Step::Kind::Move, Relative(listFile, folder_), ContentNames::Md5ListFile});
  {
    nuvo::AtomicFile record(StagingFolder() / ContentNames::VersionFile);
    if (!record.Write(recordText) || !record.Commit()) {
      error = record.Error();
      if (fault) *fault = nuvo::Storage::Classify(record.ErrorNumber());
      return false;
    }
  }
  steps.push_back({Step::Kind::Move, Relative(StagingFolder() / ContentNames::VersionFile, folder_), ContentNames::VersionFile});

  // Everything staged reaches the disk before the journal says it may be moved (each source is a
  // file of its own: a content used twice moves copies). Most of it is on its way already: its
  // writing began while the download went on.
  StagedWriteBack::Finish();
  std::vector<fs::path> sources;
  sources.reserve(steps.size());
  for (const Step& step : steps) sources.push_back(folder_ / step.from);
  SyncAll(sources, {StagingFolder(), listFile.parent_path()});
  std::string journal(kJournalHeader);
  journal += "\n";
  for (const Step& step : steps) journal += StepLine(step) + "\n";
  journal += std::string(kJournalEnd) + "\n";
  {
    nuvo::AtomicFile file(JournalPath());
    if (!file.Write(journal) || !file.Commit()) {
      error = file.Error();
      if (fault) *fault = nuvo::Storage::Classify(file.ErrorNumber());
      return false;
    }
  }
  // From here on the commit is decided: a kill is finished by the next start's Recover.
  if (!RollForward(journal, error)) {
    nuvo::Log::Error("The install of the patch stopped half-way and is finished at the next start: " + error);
    if (fault) *fault = nuvo::StorageFault::Other;
    return false;
  }
  SyncAll({}, FoldersOf(steps, folder_, PreviousFolder()));
  fs::remove(JournalPath(), ec);
  fs::remove_all(StagingFolder(), ec);
  return true;
}

bool PatchInstall::HasPrevious() const {
  const auto files = nuvo::Files::ListFiles(PreviousFolder());
  return files && !files->empty();
}

bool PatchInstall::RestorePrevious() {
  std::error_code ec;
  if (!HasPrevious()) return false;
  std::vector<Step> steps;
  // Files of the failed version that the previous one did not have go.
  const auto current = nuvo::Files::ReadAllText(folder_ / ContentNames::Md5ListFile);
  const auto previous = nuvo::Files::ReadAllText(PreviousFolder() / ContentNames::Md5ListFile);
  if (current && previous) {
    std::set<std::string> kept;
    for (const MD5Data& e : Md5List::Read(*previous, Md5ListMode::Preload).entries) kept.insert(e.name);
    for (const MD5Data& e : Md5List::Read(*current, Md5ListMode::Preload).entries)
      if (!kept.contains(e.name)) steps.push_back({Step::Kind::Delete, {}, e.name});
  }
  const std::optional<std::vector<fs::path>> files = nuvo::Files::ListFiles(PreviousFolder());
  for (const fs::path& file : files.value_or(std::vector<fs::path>{}))
    steps.push_back({Step::Kind::Restore, Relative(file, folder_), Relative(file, PreviousFolder())});
  std::string journal(kJournalHeader);
  journal += "\n";
  for (const Step& step : steps) journal += StepLine(step) + "\n";
  journal += std::string(kJournalEnd) + "\n";
  std::string error;
  {
    nuvo::AtomicFile file(JournalPath());
    if (!file.Write(journal) || !file.Commit()) {
      nuvo::Log::Error("The previous install could not be put back: " + file.Error());
      return false;
    }
  }
  if (!RollForward(journal, error)) {
    nuvo::Log::Error("The previous install could not be put back: " + error);
    return false;
  }
  SyncAll({}, FoldersOf(steps, folder_, PreviousFolder()));
  fs::remove(JournalPath(), ec);
  fs::remove_all(PreviousFolder(), ec);
  return true;
}

void PatchInstall::DropPrevious() {
  std::error_code ec;
  fs::remove_all(PreviousFolder(), ec);
}

std::optional<std::string> PatchInstall::BadVersion() const {
  const auto text = nuvo::Files::ReadAllText(Folder() / "bad-version");
  if (!text || text->empty()) return std::nullopt;
  std::string name = *text;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

void PatchInstall::RecordBadVersion(const std::string& versionFileName) {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  nuvo::Files::WriteAllText(Folder() / "bad-version", versionFileName + "\n");
}

void PatchInstall::ClearBadVersion() {
  std::error_code ec;
  fs::remove(Folder() / "bad-version", ec);
}

bool PatchInstall::FallBack(const std::string& version, const std::string& versionFileName, std::string_view why) {
  if (!HasPrevious()) return false;
  const std::size_t bang = versionFileName.find('!');
  const std::string digest = bang == std::string::npos ? std::string() : versionFileName.substr(0, bang);
  nuvo::Log::Error("Version " + version + " refused (version file " + versionFileName + ", digest " + digest +
                   "): " + std::string(why) + "; going back to the previous version");
  if (!RestorePrevious()) return false;
  if (!versionFileName.empty()) RecordBadVersion(versionFileName);
  return true;
}

void PatchInstall::MarkStarting(const StartingVersion& starting) {
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  nuvo::Files::WriteAllText(Folder() / "starting", starting.versionFileName + "\n" + starting.version + "\n");
}

std::optional<PatchInstall::StartingVersion> PatchInstall::Starting() const {
  const auto lines = nuvo::Files::ReadAllLines(Folder() / "starting");
  if (!lines || lines->empty()) return std::nullopt;
  return StartingVersion{(*lines)[0], lines->size() > 1 ? (*lines)[1] : std::string()};
}

void PatchInstall::ClearStarting() {
  std::error_code ec;
  fs::remove(Folder() / "starting", ec);
}

}  // namespace Zel_Framework

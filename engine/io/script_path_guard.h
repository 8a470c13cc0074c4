#pragma once
// Keeps the file operations that scripts ask for inside the game's own folders. Downloaded scripts
// are the game's code but also input from the network, so every script-facing operation that takes
// a path (GameUtility's file operations, the download manager's target, the launcher's copy, the
// scripts' File type) asks here first; the host's own C++ callers do not, and keep their reach.
//
//   if (!nuvo::ScriptPathGuard::Allows("SafeWriteAllText", path, nuvo::ScriptPathGuard::Access::Write))
//     return false;  // the operation's documented failure value
//
// A path is judged by where it really leads: made absolute against the working folder, its symbolic
// links resolved as far as it exists, its "." and ".." segments removed (and, where a ".." follows a
// folder that does not exist yet, resolved again, so that creating the missing folders cannot lead
// through a link). The folders are those of the installed host context (host_context.h): the
// writable data folder, the packaged data folder and the built-in resources. Main thread only.

#include <filesystem>
#include <span>
#include <string_view>

namespace nuvo {

class ScriptPathGuard {
 public:
  enum class Access {
    // Reading and listing: inside (or at) the writable data folder, the packaged data folder or the
    // built-in resources.
    Read,
    // Writing a file, creating folders: inside (or at) the writable data folder.
    Write,
    // Deleting, renaming away, clearing: strictly inside the writable data folder (never the folder
    // itself, which holds the installed version and its journal).
    Remove,
  };

  // True when `path` leads where `access` allows. Otherwise logs the one error line
  // "<operation> refused: <path> is outside the game's folders" and gives false. An empty path is
  // allowed: every operation documents what it does with one (mostly nothing).
  static bool Allows(std::string_view operation, std::string_view path, Access access);

  // The check itself, without logging: whether `path` (resolved as above) lies inside one of
  // `folders` (resolved alike), or is one of them when `folderItself` is true.
  static bool IsInside(const std::filesystem::path& path, std::span<const std::filesystem::path> folders,
                       bool folderItself);

  // Where `path` leads (see above); never throws: a path that cannot be resolved gives empty.
  static std::filesystem::path Resolve(const std::filesystem::path& path);
};

}  // namespace nuvo

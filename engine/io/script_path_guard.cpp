#include "engine/io/script_path_guard.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/core/host_context.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace nuvo {
namespace {

bool HasDotDot(const fs::path& path) {
  for (const fs::path& part : path)
    if (part == "..") return true;
  return false;
}

// `path` equals `folder` or lies under it; both resolved (absolute, no "." or "..", no trailing "/").
bool Under(std::string_view path, std::string_view folder, bool folderItself) {
  if (folder.empty()) return false;
  if (path.size() == folder.size()) return folderItself && path == folder;
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The installed context's folders, resolved once for each set of folder texts (scripts check often;
// the folders change only when a test or the runner installs another context).
struct GameFolders {
  std::array<std::string, 3> texts;     // writable, packaged, resources as configured
  std::array<std::string, 3> resolved;  // the same, resolved; empty for a folder not configured
  std::array<std::string, 3> spelled;   // the same, absolute and lexically normal, links left in place

  const std::array<std::string, 3>& Current() {
    // The guard serves the scripts' static file members (GameUtility, File, Launch.AsyncCopyFile,
    // ...), which have no object to be handed the folders: they are the installed context's.
    const HostContext::Paths& paths = HostContext::Current().paths;
    if (paths.writable != texts[0] || paths.packaged != texts[1] || paths.resources != texts[2] || resolved[0].empty()) {
      const std::array<std::string, 3> now{paths.writable, paths.packaged, paths.resources};
      texts = now;
      for (std::size_t i = 0; i < now.size(); ++i) {
        resolved[i] = now[i].empty() ? std::string() : ScriptPathGuard::Resolve(now[i]).string();
        std::error_code ec;
        std::string text = now[i].empty() ? std::string() : fs::absolute(now[i], ec).lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        spelled[i] = ec ? std::string() : text;
      }
    }
    return resolved;
  }
};

// An absolute path with no empty, "." or ".." segment and no "/" at its end.
bool IsPlainAbsolute(std::string_view path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// The common case, without resolving the whole path: a plain absolute path spelled under one of the
// folders as configured is that folder's resolved form plus the rest, unless a part of the rest is
// a link (then none: the whole path is resolved). A part that does not exist ends the look: what
// follows cannot be a link either.
std::optional<std::string> ResolveUnderFolder(std::string_view path, const GameFolders& folders) {
  if (!IsPlainAbsolute(path)) return std::nullopt;
  for (std::size_t i = 0; i < folders.spelled.size(); ++i) {
    const std::string& root = folders.spelled[i];
    if (root.empty() || folders.resolved[i].empty() || !Under(path, root, true)) continue;
    std::string prefix = root;
    for (std::size_t start = root.size() + 1; start <= path.size();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      prefix.assign(path.substr(0, end));
      struct stat info {};
      if (::lstat(prefix.c_str(), &info) != 0) break;
      if (S_ISLNK(info.st_mode)) return std::nullopt;
      start = end + 1;
    }
    return folders.resolved[i] + std::string(path.substr(root == "/" ? 0 : root.size()));
  }
  return std::nullopt;
}

GameFolders& Folders() {
  static GameFolders folders;
  return folders;
}

}  // namespace

fs::path ScriptPathGuard::Resolve(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return {};
  // A path that exists (most reads and listings): the C library resolves it whole, links and ".."
  // in the order the kernel meets them, in one walk.
  if (char* real = ::realpath(absolute.c_str(), nullptr)) {
    std::string text(real);
    std::free(real);
    return text;
  }
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) return {};
  // weakly_canonical removes a ".." after a missing folder by text alone; what follows it may be a
  // link that only a second resolution (of a path now free of "..") sees.
  if (HasDotDot(absolute)) {
    resolved = fs::weakly_canonical(resolved, ec);
    if (ec) return {};
  }
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool ScriptPathGuard::IsInside(const fs::path& path, std::span<const fs::path> folders, bool folderItself) {
  const std::string resolved = Resolve(path).string();
  if (resolved.empty()) return false;
  for (const fs::path& folder : folders)
    if (Under(resolved, Resolve(folder).string(), folderItself)) return true;
  return false;
}

bool ScriptPathGuard::Allows(std::string_view operation, std::string_view path, Access access) {
  if (path.empty()) return true;
  bool allowed = false;
  if (path.find('\0') == std::string_view::npos) {
    GameFolders& game = Folders();
    const std::array<std::string, 3>& folders = game.Current();
    const std::optional<std::string> quick = ResolveUnderFolder(path, game);
    const std::string resolved = quick ? *quick : Resolve(fs::path(path)).string();
    if (!resolved.empty()) {
      switch (access) {
        case Access::Read:
          for (const std::string& folder : folders) allowed = allowed || Under(resolved, folder, true);
          break;
        case Access::Write:
          allowed = Under(resolved, folders[0], true);
          break;
        case Access::Remove:
          allowed = Under(resolved, folders[0], false);
          break;
      }
    }
  }
  if (!allowed) Log::Error(std::string(operation) + " refused: " + std::string(path) + " is outside the game's folders");
  return allowed;
}

}  // namespace nuvo

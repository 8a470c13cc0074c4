#include "engine/io/script_path_guard.h"

#include <array>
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
bool Under(const std::string& path, const std::string& folder, bool folderItself) {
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

  const std::array<std::string, 3>& Current() {
    const HostContext::Paths& paths = HostContext::Current().paths;
    const std::array<std::string, 3> now{paths.writable, paths.packaged, paths.resources};
    if (now != texts || resolved[0].empty()) {
      texts = now;
      for (std::size_t i = 0; i < now.size(); ++i)
        resolved[i] = now[i].empty() ? std::string() : ScriptPathGuard::Resolve(now[i]).string();
    }
    return resolved;
  }
};

GameFolders& Folders() {
  static GameFolders folders;
  return folders;
}

}  // namespace

fs::path ScriptPathGuard::Resolve(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return {};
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
    const std::string resolved = Resolve(fs::path(path)).string();
    const std::array<std::string, 3>& folders = Folders().Current();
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

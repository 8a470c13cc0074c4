/*
 * Gives the install's id from memory, else from its file, else newly made. A new id is returned
 * only once it is stored, so a caller never gets one that the next start would not find.
 */
#include "framework/install_identity.h"

#include <filesystem>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "framework/content_format/install_id.h"

namespace Zel_Framework {

using holdfasts::content_format::InstallId;

std::string InstallIdentity::Get() {
  static std::string cached;
  static std::string cachedFolder;
  const std::string& folder = nuvo::Application::WritableDataPath();
  // The cache counts for one folder only: when the writable path changes, the file there is read
  // instead.
  if (!cached.empty() && cachedFolder == folder) return cached;
  const std::filesystem::path file = std::filesystem::path(folder) / FileName;
  if (const std::optional<std::string> text = nuvo::Files::ReadAllText(file)) {
    std::string id = *text;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    // Line ends were cut first, as the stored text closes with one. Malformed text falls through
    // and is replaced.
    if (InstallId::IsValid(id)) {
      cachedFolder = folder;
      return cached = id;
    }
  }
  std::string error;
  const std::optional<std::string> id = InstallId::Generate(error);
  if (!id) {
    nuvo::Log::Warning("install id: " + error + "; the start goes on without one");
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  nuvo::AtomicFile out(file);
  if (!out.IsOpen() || !out.Write(*id + "\n") || !out.Commit()) {
    nuvo::Log::Warning("install id: cannot write " + file.string() + ": " + out.Error() + "; the start goes on without one");
    return {};
  }
  cachedFolder = folder;
  return cached = *id;
}

}  // namespace Zel_Framework

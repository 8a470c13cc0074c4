/*
 * Sorts errno values into a few storage faults and queries the file system behind a path for free
 * space and for its type. The functions share no state.
 */
#include "engine/io/storage.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>

namespace nuvo {

StorageFault Storage::Classify(int errnoValue) {
  switch (errnoValue) {
    case 0:
      return StorageFault::None;
    case ENOSPC:
    case EDQUOT:
    // A file grown past the size limit is grouped with a full disk.
    case EFBIG:
      return StorageFault::NoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return StorageFault::Denied;
    default:
      return StorageFault::Other;
  }
}

std::string_view Storage::Describe(StorageFault fault) {
  switch (fault) {
    case StorageFault::None: return "no fault";
    case StorageFault::NoSpace: return "no space";
    case StorageFault::Denied: return "not writable";
    case StorageFault::Other: return "disk error";
  }
  return "disk error";
}

std::optional<std::uint64_t> Storage::FreeBytes(const std::filesystem::path& path) {
  std::filesystem::path probe = path.empty() ? std::filesystem::path(".") : path;
  std::error_code ec;
  // Climbs to the nearest existing ancestor: with only /data present, /data/a/b is tried, then
  // /data/a, then /data.
  while (!std::filesystem::exists(probe, ec)) {
    if (!probe.has_parent_path() || probe.parent_path() == probe) return std::nullopt;
    probe = probe.parent_path();
  }
  struct statvfs info {};
  if (::statvfs(probe.c_str(), &info) != 0) return std::nullopt;
  // Widened before multiplying, since 3,000,000 blocks of 4,096 bytes already exceed 32 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

bool Storage::HeldInMemory(const std::filesystem::path& path) {
  struct statfs info {};
  // A failed query counts as not held in memory.
  if (::statfs(path.c_str(), &info) != 0) return false;
  return info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
}

}  // namespace nuvo

#pragma once
// What the file system holding a folder can take, and what kind of failure a failed write was:
// a full disk or a folder the application may not write is the player's storage, not the network.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace nuvo {

enum class StorageFault {
  None,
  NoSpace,  // the file system (or the user's quota) is full
  Denied,   // no permission, or a read-only file system
  Other,    // any other failure of the disk
};

class Storage {
 public:
  // The kind of an errno value from a failed open, write, sync or rename.
  static StorageFault Classify(int errnoValue);
  // "no space", "not writable", "disk error" (for log lines).
  static std::string_view Describe(StorageFault fault);
  // Bytes that an unprivileged process can still write on the file system that holds `path`
  // (its nearest existing folder when it does not exist yet); none when that cannot be told.
  static std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& path);
  // Whether the file system holding the existing `path` keeps its files in memory only (tmpfs,
  // ramfs): they cannot outlive the machine's power, so syncing them buys nothing.
  static bool HeldInMemory(const std::filesystem::path& path);
};

}  // namespace nuvo

/*
 * Mounts a tmpfs over a temporary folder when run as root, and otherwise leaves mounted_ false
 * with the cause in reason_.
 */
#include "tests/support/small_file_system.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace holdfasts::test {

SmallFileSystem::SmallFileSystem(std::uint64_t bytes, bool readOnly) {
  if (::geteuid() != 0) {
    reason_ = "mounting a small file system needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  const unsigned long flags = readOnly ? MS_RDONLY : 0;
  if (::mount("tmpfs", Path().c_str(), "tmpfs", flags, options.c_str()) != 0) {
    reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

bool SmallFileSystem::MakeReadOnly() {
  return mounted_ && ::mount("tmpfs", Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // Runs before folder_ is destroyed, so the TempDir then removes the bare folder; MNT_DETACH lets
  // the unmount succeed while files are still open.
  if (mounted_) ::umount2(Path().c_str(), MNT_DETACH);
}

}  // namespace holdfasts::test

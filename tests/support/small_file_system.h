#pragma once
// A small file system of its own (a tmpfs mounted on a temporary folder) for tests of a full disk or a
// read-only folder. Mounting needs root; elsewhere Mounted() is false and the test skips with Reason().

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace holdfasts::test {

class SmallFileSystem {
 public:
  // `bytes` of room (rounded up to whole pages by the kernel); read-only when `readOnly`.
  explicit SmallFileSystem(std::uint64_t bytes, bool readOnly = false);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  // Makes the mounted file system read-only from now on (its files stay); false when it cannot.
  bool MakeReadOnly();
  // Why it could not be mounted.
  const std::string& Reason() const { return reason_; }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return Path() / relative; }

 private:
  TempDir folder_{"small-fs"};
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace holdfasts::test

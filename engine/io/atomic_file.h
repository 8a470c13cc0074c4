#pragma once
// A file written beside its target under a temporary name and renamed over it on Commit, so the
// target is either the old file or the whole new one, never a torn mix (downloads, records, bundles).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace nuvo {

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder (the folder must exist). Check IsOpen().
  explicit AtomicFile(std::filesystem::path target);
  // Removes the temporary file unless Commit succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  // The first failure, in words ("cannot create temporary file in ...: Permission denied").
  const std::string& Error() const { return error_; }
  // The errno of the first failure (0 when none, or when it was not a system call's); see
  // Storage::Classify to tell a full disk or a refused folder from other faults.
  int ErrorNumber() const { return errno_; }
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TempPath() const { return temp_; }
  std::uint64_t BytesWritten() const { return written_; }

  // Appends bytes; false after any failure (later writes and Commit then fail too).
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text);
  // Flushes to disk, closes and renames over the target. False (target untouched) on failure.
  bool Commit();
  // Drops the temporary file; the target stays as it was.
  void Abandon();

 private:
  void Fail(std::string what, int err);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
  bool failed_ = false;
  int errno_ = 0;
  std::string error_;
};

}  // namespace nuvo

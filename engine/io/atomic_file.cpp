/*
 * Writes a file so that its target name holds either the old content or the complete new one. The
 * constructor opens a temporary file in the target's folder, Write appends to it, and Commit
 * flushes, closes and renames it over the target. Without a successful Commit, the destructor
 * removes the temporary file. The first failure is kept, and later calls to Write and Commit then
 * return false.
 */
#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace nuvo {
namespace {

std::string Suffix() {
  static std::atomic<std::uint64_t> counter{std::random_device{}()};
  // The step is odd, so the low 48 bits kept below run through all their values before one repeats
  // within the process.
  const std::uint64_t value = counter.fetch_add(0x9E3779B97F4A7C15ULL);
  char buffer[24];
  std::snprintf(buffer, sizeof(buffer), "%012llx", static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFULL));
  return buffer;
}

// Makes the rename itself durable; a folder that cannot be opened or synced is not an error of the write.
void SyncFolder(const std::filesystem::path& folder) {
  // A target given as a bare file name has an empty parent path, which stands for the current
  // folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  if (target_.empty() || !target_.has_filename()) {
    Fail("no file name in target path \"" + target_.string() + "\"", 0);
    return;
  }
  // The temporary file shares the target's folder because rename cannot move a file across file
  // systems.
  const std::filesystem::path folder = target_.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp_ = folder / (target_.filename().string() + "." + Suffix() + ".tmp");
    // 0666 lets the process's umask decide, as for any newly created file.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another suffix; other errors end the loop at once.
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int err = errno;
    // Forgets the name so that Abandon cannot unlink a file this object did not create.
    temp_.clear();
    Fail("cannot create a temporary file beside \"" + target_.string() + "\"", err);
  }
}

AtomicFile::~AtomicFile() { Abandon(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(other.fd_),
      written_(other.written_),
      failed_(other.failed_),
      errno_(other.errno_),
      error_(std::move(other.error_)) {
  // Moving an int leaves it unchanged; without this reset both objects would close the same
  // descriptor.
  other.fd_ = -1;
  other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = other.fd_;
    written_ = other.written_;
    failed_ = other.failed_;
    errno_ = other.errno_;
    error_ = std::move(other.error_);
    other.fd_ = -1;
    other.temp_.clear();
  }
  return *this;
}

void AtomicFile::Fail(std::string what, int err) {
  if (failed_) return;
  failed_ = true;
  errno_ = err;
  error_ = std::move(what);
  if (err != 0) error_ += std::string(": ") + std::strerror(err);
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (failed_ || fd_ < 0) return false;
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write \"" + temp_.string() + "\"", errno);
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool AtomicFile::Write(std::string_view text) {
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::Commit() {
  if (failed_ || fd_ < 0) return false;
  // Flushed before the rename, so that after a crash the target name does not point at data that
  // never reached the disk.
  if (::fsync(fd_) != 0) {
    Fail("cannot flush \"" + temp_.string() + "\" to disk", errno);
    Abandon();
    return false;
  }
  const int closed = ::close(fd_);
  // Reset even when close failed, so that Abandon does not close the number a second time.
  fd_ = -1;
  if (closed != 0) {
    Fail("cannot close \"" + temp_.string() + "\"", errno);
    Abandon();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot replace \"" + target_.string() + "\"", errno);
    Abandon();
    return false;
  }
  // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
  // unlink.
  temp_.clear();
  SyncFolder(target_.parent_path());
  return true;
}

// Can run repeatedly, since each member is reset once dealt with; the recorded error stays
// readable.
void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace nuvo

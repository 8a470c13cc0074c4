#include "diagnostics/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// Writes every byte of the pieces, continuing after a partial write or an interruption.
bool WriteAll(int fd, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t written = ::writev(fd, pieces, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

bool LogFile::AppendLine(const std::string& path, std::string_view text, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Reason("cannot open the file");
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = Reason("cannot read the file's size");
    ::close(fd);
    return false;
  }
  char lineFeed = '\n';
  iovec pieces[3];
  int count = 0;
  if (info.st_size == 0) pieces[count++] = {const_cast<char*>(kByteOrderMark.data()), kByteOrderMark.size()};
  pieces[count++] = {const_cast<char*>(text.data()), text.size()};
  pieces[count++] = {&lineFeed, 1};
  const bool written = WriteAll(fd, pieces, count);
  if (!written) {
    error = Reason("cannot write the file");
    // A part of the entry may have reached the file (a full disk takes what fits): cut the file
    // back to where the entry began, so the retry writes it whole after the previous entry.
    if (::ftruncate(fd, info.st_size) != 0) error += "; " + Reason("cannot remove the part written");
  }
  // A failing close can report a write that did not reach the file.
  if (::close(fd) != 0 && written) {
    error = Reason("cannot close the file");
    return false;
  }
  return written;
}

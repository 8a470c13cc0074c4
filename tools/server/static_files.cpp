/*
 * Turns a request target into an open descriptor of a published file, in two independent steps.
 * Open first has CheckPath judge the decoded path as text and rebuild it without empty or "."
 * segments, then OpenBeneath resolves it from the root's descriptor, where symbolic links are
 * dealt with. The root descriptor is the only resource the object holds between calls and is not
 * changed after construction. The static helpers touch no file; PathOfTarget has to run before
 * Open, which does no decoding.
 */
#include "tools/server/static_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "framework/content_format/content_names.h"
#include "framework/content_format/release_signature.h"

namespace holdfasts::server {
namespace {

// Marks a refusal for leaving the root, told apart from a plain missing file.
constexpr int kOutsideRoot = -2;

// Accepts exactly 32 hex digits, in either letter case.
bool IsDigest(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// A missing root makes canonical throw filesystem_error, itself a std::runtime_error, so both
// failures can be caught as one type.
StaticFiles::StaticFiles(const std::filesystem::path& root) : root_(std::filesystem::canonical(root)) {
  rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) throw std::runtime_error("cannot open " + root_.string() + ": " + std::strerror(errno));
}

StaticFiles::~StaticFiles() {
  if (rootFd_ >= 0) ::close(rootFd_);
}

StaticFiles::Checked StaticFiles::CheckPath(std::string_view path) {
  Checked out;
  if (!path.starts_with('/')) {
    out.result = Result::Forbidden;
    return out;
  }
  std::string relative;
  size_t start = 1;
  // Equality lets a trailing slash yield one last empty segment, which is skipped: "/a//./b/"
  // becomes "a/b".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    // This runs for the whole path before the folder check below, so ".." is Forbidden even
    // outside the published folder.
    if (segment == ".." || segment.find('\0') != std::string_view::npos ||
        segment.find('\\') != std::string_view::npos) {
      out.result = Result::Forbidden;
      return out;
    }
    if (!relative.empty()) relative.push_back('/');
    relative.append(segment);
  }
  // Only the published files are served: the endpoint states, the release history and anything else
  // at the tree's root stay private.
  const std::string_view bundles = content_format::ContentNames::BundlesFolder;
  // The size test comes before the indexing and demands a name after the slash; the slash test
  // turns away a sibling such as "AssetBundlesOld/x".
  if (!relative.starts_with(bundles) || relative.size() <= bundles.size() + 1 || relative[bundles.size()] != '/')
    return out;
  out.result = Result::Found;
  out.relative = std::move(relative);
  return out;
}

int StaticFiles::OpenBeneath(const std::string& relative) const {
  // The kernel resolves the whole path beneath the root's descriptor: a symbolic link may point
  // elsewhere inside the tree, never out of it (EXDEV).
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not block the worker
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, rootFd_, relative.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  if (errno == EXDEV) return kOutsideRoot;
  // ENOSYS means the kernel lacks openat2, and a sandbox's system call filter may answer EPERM;
  // both go on to the walk below.
  if (errno != ENOSYS && errno != EPERM) return -1;

  // Older kernels: one component at a time, none of them a symbolic link.
  int dir = ::dup(rootFd_);
  size_t start = 0;
  while (dir >= 0) {
    const size_t slash = relative.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = relative.substr(start, last ? std::string::npos : slash - start);
    const int flags = O_NOFOLLOW | O_CLOEXEC | (last ? O_RDONLY | O_NOCTTY | O_NONBLOCK : O_PATH | O_DIRECTORY);
    const int next = ::openat(dir, part.c_str(), flags);
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(dir);
    // With O_NOFOLLOW a link as last component fails with ELOOP, but one opened as O_PATH |
    // O_DIRECTORY fails with ENOTDIR, hence the two cases.
    if (next < 0) return error == ELOOP || (error == ENOTDIR && !last) ? kOutsideRoot : -1;
    if (last) return next;
    dir = next;
    start = slash + 1;
  }
  // Reached only when dup failed.
  return -1;
}

StaticFiles::Opened StaticFiles::Open(std::string_view path) const {
  Opened out;
  const Checked checked = CheckPath(path);
  out.result = checked.result;
  if (checked.result != Result::Found) return out;
  const int fd = OpenBeneath(checked.relative);
  if (fd < 0) {
    out.result = fd == kOutsideRoot ? Result::Forbidden : Result::NotFound;
    return out;
  }
  struct stat st {};
  // Asking the descriptor rather than the path ties type and size to the very file that was
  // opened. A folder also opens read-only, so it is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    out.result = Result::NotFound;
    return out;
  }
  out.fd = fd;
  out.size = static_cast<std::uint64_t>(st.st_size);
  return out;
}

std::string StaticFiles::PathOfTarget(std::string_view target) {
  // With neither character present both finds give npos, and substr takes the whole target.
  const std::string_view text = target.substr(0, std::min(target.find('?'), target.find('#')));
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex escape stays as it is: "%4" and "%zz" pass through, while "%252e"
    // becomes "%2e" and is not decoded again.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      unsigned value = 0;
      std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

const char* StaticFiles::ContentType(std::string_view file) {
  if (file.ends_with(".txt")) return "text/plain; charset=utf-8";
  if (file.ends_with(".json")) return "application/json";
  if (file.ends_with(".html")) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

// The server caches such files and marks them immutable, so a name accepted here must never get
// new content.
bool StaticFiles::IsContentAddressed(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t bang = name.find('!');
  if (bang == std::string_view::npos || bang + 1 == name.size()) return false;
  // A signature is named after the file it signs, not after its own bytes.
  if (name.ends_with(content_format::ReleaseSignature::FileSuffix)) return false;
  const std::string_view digests = name.substr(0, bang);
  if (IsDigest(digests)) return true;
  // Two digests and the dash make 32 + 1 + 32 = 65 characters, with the second digest starting at
  // 33.
  return digests.size() == 65 && digests[32] == '-' && IsDigest(digests.substr(0, 32)) && IsDigest(digests.substr(33));
}

}  // namespace holdfasts::server

/*
 * Reads, writes, copies, moves, lists and deletes files through POSIX calls and std::filesystem,
 * turning failures into a return value and an optional text. Reads build on one another: lines
 * come from text, and text from bytes. Writes funnel the same way into WriteAllBytes, which, like
 * CopyFile, goes through an AtomicFile, so the target changes only at Commit. No state is kept
 * between calls.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/io/atomic_file.h"

namespace nuvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Closes a descriptor when the read ends, whichever way.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Shared walk behind ListFiles and ListFolders; `wantFiles` picks which kind of entry is kept. A
// walk that breaks off part way gives none, not the entries found so far.
std::optional<std::vector<std::filesystem::path>> List(const std::filesystem::path& folder, bool recursive,
                                                       bool wantFiles, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    SetError(error, "not a folder: " + Quoted(folder));
    return std::nullopt;
  }
  std::vector<fs::path> out;
  auto take = [&](const fs::directory_entry& entry) {
    std::error_code typeError;
    // This test follows symbolic links, so a link to a regular file is listed as a file. A link to
    // a folder is listed as neither kind, and an entry whose type cannot be read is left out
    // without an error.
    const bool isFile = entry.is_regular_file(typeError);
    const bool isFolder = !entry.is_symlink(typeError) && entry.is_directory(typeError);
    if (wantFiles ? isFile : isFolder) out.push_back(entry.path());
  };
  if (recursive) {
    // Folders that refuse access are skipped, so their contents are missing from the result
    // without an error. By default this iterator does not descend into links to folders.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // Stepping with increment(ec) reports a failure in `ec` instead of throwing. The loop then
    // ends, and the check below tells a failure from a normal end.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) take(*it);
  } else {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) take(*it);
  }
  if (ec) {
    SetError(error, "cannot list " + Quoted(folder) + ": " + ec.message());
    return std::nullopt;
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<Bytes> Files::ReadAllBytes(const std::filesystem::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + Quoted(path) + ": " + std::strerror(errno));
    return std::nullopt;
  }
  FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    SetError(error, "cannot read " + Quoted(path) + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // Opening a folder read-only succeeds on POSIX systems, so it has to be refused here to get a
  // clear message.
  if (S_ISDIR(info.st_mode)) {
    SetError(error, "cannot read " + Quoted(path) + ": it is a folder");
    return std::nullopt;
  }
  Bytes bytes;
  // The size only saves reallocations; a wrong or zero size does not change what is read.
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  // Read to the end rather than trusting the size: the file may grow or be a special file.
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      SetError(error, "cannot read " + Quoted(path) + ": " + std::strerror(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

std::optional<std::string> Files::ReadAllText(const std::filesystem::path& path, std::string* error) {
  std::optional<Bytes> bytes = ReadAllBytes(path, error);
  if (!bytes) return std::nullopt;
  std::size_t start = 0;
  // The byte-order mark is the three bytes EF BB BF: a file of EF BB BF 61 gives "a", and a file
  // of the mark alone gives an empty text.
  if (bytes->size() >= 3 && (*bytes)[0] == 0xEF && (*bytes)[1] == 0xBB && (*bytes)[2] == 0xBF) start = 3;
  return std::string(bytes->begin() + static_cast<std::ptrdiff_t>(start), bytes->end());
}

std::optional<std::vector<std::string>> Files::ReadAllLines(const std::filesystem::path& path, std::string* error) {
  std::optional<std::string> text = ReadAllText(path, error);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

bool Files::WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
  AtomicFile file(path);
  // A failed Write skips Commit, and the AtomicFile's destructor then removes the temporary file.
  // Error() keeps the first failure, so it also explains a file that could not be created.
  if (file.Write(bytes) && file.Commit()) return true;
  SetError(error, file.Error());
  return false;
}

bool Files::WriteAllText(const std::filesystem::path& path, std::string_view text, std::string* error) {
  return WriteAllBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

// No lines give an empty file. Line breaks inside an element are written as they are, so such an
// element reads back as several lines.
bool Files::WriteAllLines(const std::filesystem::path& path, std::span<const std::string> lines, std::string* error) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return WriteAllText(path, text, error);
}

bool Files::CreateParentFolders(const std::filesystem::path& path, std::string* error) {
  const std::filesystem::path folder = path.parent_path();
  // A bare name such as "a.txt" has no parent path, so there is nothing to create.
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // create_directories returns false when the folder already exists, so the error code decides,
  // not the return value.
  if (ec) {
    SetError(error, "cannot create folder " + Quoted(folder) + ": " + ec.message());
    return false;
  }
  return true;
}

std::vector<std::string> Files::SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      // "\r\n" counts as one break. For "a\r\nb", the "\r" at 1 ends the line "a", both indexes
      // move to 3, and "b" is added after the loop.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Only text after the last break makes a further line; when the text ends with a break, `start`
  // equals the size and nothing is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool Files::CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + Quoted(from) + ": " + std::strerror(errno));
    return false;
  }
  FdCloser closer{fd};
  // The source is already open and the old target stays in place until Commit, which is why `from`
  // and `to` may be the same file.
  AtomicFile file(to);
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read " + Quoted(from) + ": " + std::strerror(errno));
      // Returning without Commit lets the AtomicFile's destructor drop the partial copy.
      return false;
    }
    if (n == 0) break;
    // A failed Write makes Commit fail too, so leaving the loop is enough: the error is reported
    // once, below.
    if (!file.Write(std::span(buffer.data(), static_cast<std::size_t>(n)))) break;
  }
  if (file.Commit()) return true;
  SetError(error, file.Error());
  return false;
}

bool Files::MoveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Saved at once, because later calls may overwrite errno.
  const int err = errno;
  // EXDEV means the two paths are on different file systems, where rename cannot work; only that
  // case falls back to copying.
  if (err != EXDEV) {
    SetError(error, "cannot move to " + Quoted(to) + ": " + std::strerror(err));
    return false;
  }
  if (!CopyFile(from, to, error)) return false;
  // The source is removed only after the copy has been committed. If this fails, the result is
  // false although the target is already the new file, and both files exist.
  if (::unlink(from.c_str()) == 0) return true;
  SetError(error, "cannot remove " + Quoted(from) + " after copying: " + std::strerror(errno));
  return false;
}

bool Files::DeleteFolder(const std::filesystem::path& folder, std::string* error) {
  namespace fs = std::filesystem;
  // A folder's own write permission decides whether its entries can be removed.
  std::error_code ec;
  // A failure here is not reported by itself: the next call overwrites `ec`, and a folder that
  // still cannot be changed fails at the listing or the removal.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  std::vector<fs::path> folders;
  // Names the folder itself while listing it fails, and the entry once removing one fails.
  fs::path failed = folder;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // is_directory follows links, so the second test is what sends a link to a folder to the plain
    // removal below instead of into the recursion.
    if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
      // Subfolders are only noted during the walk and deleted after it has ended.
      folders.push_back(it->path());
    } else if (!fs::remove(it->path(), ec) && ec) {
      failed = it->path();
      break;
    }
  }
  if (ec) {
    SetError(error, "cannot delete " + Quoted(failed) + ": " + ec.message());
    return false;
  }
  for (const fs::path& inner : folders)
    if (!DeleteFolder(inner, error)) return false;
  // remove gives false without an error when the path no longer exists, which counts as deleted;
  // the entries above are treated the same way.
  if (fs::remove(folder, ec) || !ec) return true;
  SetError(error, "cannot delete " + Quoted(folder) + ": " + ec.message());
  return false;
}

std::optional<std::vector<std::filesystem::path>> Files::ListFiles(const std::filesystem::path& folder, bool recursive,
                                                                   std::string* error) {
  return List(folder, recursive, true, error);
}

std::optional<std::vector<std::filesystem::path>> Files::ListFolders(const std::filesystem::path& folder,
                                                                     bool recursive, std::string* error) {
  return List(folder, recursive, false, error);
}

}  // namespace nuvo

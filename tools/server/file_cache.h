#pragma once
// The answers of content-addressed CDN files, each made once from an open descriptor and then sent
// (by sendfile, or pread under TLS) to every client that asks. A content-addressed name never
// changes content, so nothing is ever invalidated; the cache holds at most `capacity` files and
// simply stops adding when full.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

struct MHD_Response;

namespace holdfasts::server {

class FileCache {
 public:
  explicit FileCache(std::size_t capacity) : capacity_(capacity) {}
  ~FileCache();  // destroys the answers, which closes their descriptors
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  struct Entry {
    MHD_Response* response = nullptr;  // the whole file, with its headers; shared by every request
    int fd = -1;                       // dup it for a range answer
    std::uint64_t size = 0;
    // A small file is held in memory by `response`, which sends it with its headers in one write;
    // `fd` is then the entry's own. Otherwise `response` sends from `fd` (and owns it).
    bool inMemory = false;
    const void* bytes = nullptr;  // a small file's bytes, held by `response`, as long as the cache lives
  };

  std::optional<Entry> Find(const std::string& path) const;
  // Keeps `entry` under `path` and returns what the cache now holds for it: an entry another thread
  // added first (then `entry`'s answer is destroyed), or `entry` itself. A full cache keeps nothing
  // and returns none; the caller then owns the answer.
  std::optional<Entry> Add(const std::string& path, Entry entry);

 // Drops the entry's reference to its answer, and its descriptor.
  static void Destroy(const Entry& entry);

 private:
  const std::size_t capacity_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace holdfasts::server

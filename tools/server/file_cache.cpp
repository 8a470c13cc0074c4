/*
 * Keeps prepared answers by path: Find reads under a shared lock, Add inserts under an exclusive
 * one, and only the destructor takes entries out.
 */
#include "tools/server/file_cache.h"

#include <microhttpd.h>

#include <unistd.h>

#include <mutex>

namespace holdfasts::server {

void FileCache::Destroy(const Entry& entry) {
  MHD_destroy_response(entry.response);
  if (entry.inMemory) ::close(entry.fd);
}

FileCache::~FileCache() {
  for (auto& [path, entry] : entries_) Destroy(entry);
}

std::optional<FileCache::Entry> FileCache::Find(const std::string& path) const {
  std::shared_lock lock(mutex_);
  const auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::optional<FileCache::Entry> FileCache::Add(const std::string& path, Entry entry) {
  std::unique_lock lock(mutex_);
  // Two threads can both miss in Find and prepare the same path. Looked up before the capacity
  // test, so a full cache still returns what it holds.
  if (const auto it = entries_.find(path); it != entries_.end()) {
    Destroy(entry);
    return it->second;
  }
  if (entries_.size() >= capacity_) return std::nullopt;
  entries_.emplace(path, entry);
  return entry;
}

}  // namespace holdfasts::server

#pragma once
// Tells whether a file may have changed, for the price of one cheap question to the kernel instead of
// a stat of its path: the kernel notes every change in the file's folder (inotify), and the watch
// asks whether notes are waiting. A change is noted before the call that made it returns, so a
// question asked after a publish returned sees it.

#include <atomic>
#include <filesystem>
#include <string>

namespace holdfasts::server {

class FileChangeWatch {
 public:
  // Watches the folder of `file` for changes to entries of that name. When the system gives no watch
  // (no inotify, its limits reached), Usable() is false from the start.
  explicit FileChangeWatch(const std::filesystem::path& file);
  ~FileChangeWatch();
  FileChangeWatch(const FileChangeWatch&) = delete;
  FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  // False when changes cannot be told (no watch, or the folder itself was removed or moved, or notes
  // were lost): then the file must be looked at every time.
  bool Usable() const { return fd_ >= 0 && !broken_.load(); }
  // True while notes wait that Take() has not taken: something in the folder changed. Thread-safe.
  bool Pending() const;
  // Takes the waiting notes; true when one may concern the file. Not to be called by two threads at
  // once.
  bool Take();

 private:
  int fd_ = -1;
  std::string name_;
  std::atomic<bool> broken_{false};
};

}  // namespace holdfasts::server

#include "framework/staged_write_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "engine/io/storage.h"

namespace Zel_Framework {

namespace {

// Starts the writing of the file's dirty pages without waiting for it. A failure is left to the
// commit's sync, which reports it.
void StartWriting(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

}  // namespace

StagedWriteBack& StagedWriteBack::Instance() {
  static StagedWriteBack instance;
  return instance;
}

void StagedWriteBack::Begin(const std::filesystem::path& file) { Instance().Add(file); }

void StagedWriteBack::Finish() { Instance().Drain(); }

void StagedWriteBack::Add(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder != folder_) {
    folderInMemory_ = nuvo::Storage::HeldInMemory(folder);
    folder_ = std::move(folder);
  }
  if (folderInMemory_) return;
  std::lock_guard lock(mutex_);
  filling_.push_back(file.native());
  if (filling_.size() < kBatch) return;
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      filling_.clear();  // no thread to be had: the commit's syncs write everything
      return;
    }
  }
  full_.push_back(std::exchange(filling_, {}));
  wake_.notify_one();
}

void StagedWriteBack::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !full_.empty(); });
    if (full_.empty()) return;
    std::vector<std::string> batch = std::move(full_.front());
    full_.pop_front();
    busy_ = true;
    lock.unlock();
    for (const std::string& file : batch) StartWriting(file);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

void StagedWriteBack::Drain() {
  std::unique_lock lock(mutex_);
  filling_.clear();
  idle_.wait(lock, [this] { return full_.empty() && !busy_; });
  if (!worker_.joinable()) return;
  stop_ = true;
  wake_.notify_one();
  lock.unlock();
  worker_.join();
  lock.lock();
  stop_ = false;
}

StagedWriteBack::~StagedWriteBack() {
  // The process ends without a commit: what waits is dropped.
  std::unique_lock lock(mutex_);
  full_.clear();
  filling_.clear();
  stop_ = true;
  wake_.notify_one();
  lock.unlock();
  if (worker_.joinable()) worker_.join();
}

}  // namespace Zel_Framework

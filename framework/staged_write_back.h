#pragma once
// Begins writing verified staged files to the disk while the download goes on, so that the commit's
// syncs find most of their data written already: on a file system with a journal, the first sync
// would otherwise write every staged file's data before the journal's commit (5,000 files of 16 KiB:
// a commit of 380-720 ms against 210 ms), and without one each sync writes its own file's data.
//
// It only begins the writing: what makes a staged file durable is still the commit's sync of it, so
// the order of an install is the same with or without it. Files are handed to one thread of its own
// in batches (waking it for each file cost the download loop more than the early writing saved); a
// file system held in memory is left alone.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zel_Framework {

class StagedWriteBack {
 public:
  // Files handed to the thread at a time.
  static constexpr std::size_t kBatch = 64;

  // `file` is staged whole and verified; its bytes do not change again. Called on the main thread.
  static void Begin(const std::filesystem::path& file);
  // Before the commit's syncs (they need no more of it): waits until the thread has begun the writing
  // of every batch handed to it, forgets the files of the batch not yet full (the syncs write them),
  // and ends the thread. A later Begin starts a new one.
  static void Finish();

  StagedWriteBack() = default;
  ~StagedWriteBack();
  StagedWriteBack(const StagedWriteBack&) = delete;
  StagedWriteBack& operator=(const StagedWriteBack&) = delete;

 private:
  static StagedWriteBack& Instance();
  void Add(const std::filesystem::path& file);
  void Drain();
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;  // a batch waits, or the thread is to end
  std::condition_variable idle_;  // the thread finished a batch
  std::vector<std::string> filling_;
  std::deque<std::vector<std::string>> full_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
  // The folder asked last whether it is held in memory, and the answer.
  std::filesystem::path folder_;
  bool folderInMemory_ = false;
};

}  // namespace Zel_Framework

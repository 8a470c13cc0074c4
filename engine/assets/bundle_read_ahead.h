#pragma once
// Opens the files of a list of bundles ahead of the thread that loads them: a few reader threads
// open, size and read the next files (AssetBundle::OpenFile) while the loading thread makes bundles
// of the ones before, which it takes one by one in list order. What a file gave (its bundle, or the
// reason it is none, and its size) is exactly what AssetBundle::LoadFromFile would have given at the
// same moment; the readers log nothing, so the taker reports every outcome in order, as it would
// reading the files itself.
//
// A preload of a thousand small bundles spends most of its time in the kernel opening, sizing,
// reading and closing them; spread over the readers, that cost leaves the loading thread. The
// readers read only as far as the taker allows (ReadUpTo: a preload allows the files it loads in the
// current frame, so every file is still read in the frame that loads it) and at most a fixed number
// of files ahead (a file read whole is at most 64 KiB; a larger one is only opened and sized, its
// index read when taken); they are stopped and joined when the read-ahead is destroyed, taken to the
// end or not.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_bundle.h"

namespace nuvo {

class BundleReadAhead {
 public:
  // The path of the list's file number i; called on the reader threads, so it must be safe to call
  // from any thread while the read-ahead lives.
  using PathOf = std::function<std::string(std::size_t)>;

  // For the files first .. end-1, none of them allowed yet. Paths inside `folder` are opened relative to it, opened once
  // (so the kernel walks the folder's path once instead of once a file); others as they are.
  // `readers` threads at most (0 reads each file as it is taken, on the taking thread).
  BundleReadAhead(const std::string& folder, std::size_t first, std::size_t end, PathOf pathOf,
                  unsigned readers = DefaultReaders());
  ~BundleReadAhead();
  BundleReadAhead(const BundleReadAhead&) = delete;
  BundleReadAhead& operator=(const BundleReadAhead&) = delete;

  // Lets the readers read the files before `end` (never fewer than allowed before).
  void ReadUpTo(std::size_t end);
  // The file of number `i`: the first call takes `first`, each later one the number after (a file not
  // allowed yet is allowed then).
  AssetBundle::OpenedFile Take(std::size_t i);

  // One reader fewer than there are cores, three at most; none on a single core.
  static unsigned DefaultReaders();
  // How many files the readers may be ahead of the taker.
  static constexpr std::size_t kWindow = 64;

 private:
  struct Slot {
    std::atomic<bool> ready = false;
    bool failed = false;  // the reader could not (out of memory): the taker opens the file itself
    AssetBundle::OpenedFile file;
  };

  AssetBundle::OpenedFile Open(std::size_t i) const;
  // Claims the next file that may be read now and reads it into its slot; false when there is none.
  bool ReadNext();
  void Read();
  // Waits until `slot` is ready, reading the files no reader has taken on meanwhile; spinning first,
  // as a reader is seldom more than a file's read away, and a sleep and a wake-up cost more than that.
  void AwaitReady(const Slot& slot);

  PathOf pathOf_;
  std::string prefix_;  // the folder and "/", which paths opened relative to it begin with
  int folder_ = -1;
  const std::size_t end_;
  // The readers claim files without a lock and sleep only when none may be claimed: for more files
  // to be allowed (allowed_ and stopping_ change under mutex_), or for room in the window; the taker
  // wakes those (roomWaiters_) and is woken while it sleeps (takerSleeping_) only when one waits.
  std::mutex mutex_;
  std::condition_variable allowedChanged_;  // more files allowed, or stop
  std::condition_variable roomMade_;        // a file was taken, or stop
  std::condition_variable slotReady_;       // the file the taker waits for is ready
  std::atomic<std::size_t> allowed_;        // the files before it may be read
  std::atomic<std::size_t> claimed_;        // the next file a reader takes on
  std::atomic<std::size_t> taken_;          // the next file the taker takes
  std::atomic<bool> stopping_ = false;
  std::atomic<int> roomWaiters_ = 0;
  std::atomic<bool> takerSleeping_ = false;
  std::unique_ptr<Slot[]> slots_;           // file i in slots_[i % kWindow]
  std::vector<std::thread> readers_;
};

}  // namespace nuvo

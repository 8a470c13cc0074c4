#include "engine/assets/bundle_read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace nuvo {

namespace {
// How long the taker spins for a file before it sleeps (about 100 µs; a file takes a few).
constexpr int kSpins = 20000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
}  // namespace

unsigned BundleReadAhead::DefaultReaders() {
  // Measured on a 1,000-bundle preload (15 cores, load about 10): none 5.5 ms, one reader 3.8, two
  // 3.1, three 2.8, four 3.0, six 3.2; more readers mostly wait for one another in the kernel.
  static const unsigned readers = [] {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0u : std::min(3u, cores - 1);
  }();
  return readers;
}

BundleReadAhead::BundleReadAhead(const std::string& folder, std::size_t first, std::size_t end, PathOf pathOf,
                                 unsigned readers)
    : pathOf_(std::move(pathOf)), prefix_(folder + "/"), end_(end), allowed_(first), claimed_(first), taken_(first) {
  // A folder that cannot be opened leaves every path to be opened whole, as it would be without this.
  if (!folder.empty()) folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  readers = static_cast<unsigned>(std::min<std::size_t>(readers, end > first ? end - first : 0));
  if (readers == 0) return;
  slots_ = std::make_unique<Slot[]>(kWindow);
  for (unsigned r = 0; r < readers; ++r) {
    try {
      readers_.emplace_back([this] { Read(); });
    } catch (const std::system_error&) {
      break;  // no more threads: those started do the reading (none: the taker reads)
    }
  }
}

BundleReadAhead::~BundleReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  allowedChanged_.notify_all();
  roomMade_.notify_all();
  for (std::thread& reader : readers_) reader.join();
  if (folder_ >= 0) ::close(folder_);
}

AssetBundle::OpenedFile BundleReadAhead::Open(std::size_t i) const {
  std::string path = pathOf_(i);
  if (folder_ >= 0 && path.starts_with(prefix_)) {
    // "folder/name" is "name" inside the open folder ("folder//name" too: extra slashes count once).
    const std::size_t name = path.find_first_not_of('/', prefix_.size());
    if (name != std::string::npos) return AssetBundle::OpenFile(folder_, std::move(path), name);
  }
  return AssetBundle::OpenFile(AT_FDCWD, std::move(path));
}

bool BundleReadAhead::ReadNext() {
  for (;;) {
    std::size_t i = claimed_.load();
    if (i >= end_ || i >= allowed_.load() || i >= taken_.load() + kWindow) return false;
    if (!claimed_.compare_exchange_weak(i, i + 1)) continue;
    Slot& slot = slots_[i % kWindow];
    try {
      slot.file = Open(i);
    } catch (const std::exception&) {
      slot.failed = true;
    }
    slot.ready.store(true);
    if (takerSleeping_.load()) {
      std::lock_guard wake(mutex_);
      slotReady_.notify_one();
    }
    return true;
  }
}

void BundleReadAhead::Read() {
  while (!stopping_.load()) {
    if (ReadNext()) continue;
    const std::size_t i = claimed_.load();
    if (i >= end_) return;
    std::unique_lock lock(mutex_);
    if (i >= allowed_.load()) {
      allowedChanged_.wait(lock, [&] { return stopping_.load() || claimed_.load() < allowed_.load(); });
    } else {
      // The taker tells only when it sees a waiter, so the count goes up before taken_ is looked at again.
      roomWaiters_.fetch_add(1);
      roomMade_.wait(lock, [&] { return stopping_.load() || claimed_.load() < taken_.load() + kWindow; });
      roomWaiters_.fetch_sub(1);
    }
  }
}

void BundleReadAhead::ReadUpTo(std::size_t end) {
  end = std::min(end, end_);
  // allowed_ changes only here, on the taker's thread.
  if (readers_.empty() || end <= allowed_.load(std::memory_order_relaxed)) return;
  {
    std::lock_guard lock(mutex_);
    allowed_.store(end);
  }
  allowedChanged_.notify_all();
}

void BundleReadAhead::AwaitReady(const Slot& slot) {
  for (int spin = 0; spin < kSpins;) {
    if (slot.ready.load(std::memory_order_acquire)) return;
    // Rather than wait, the taker reads a file no reader has taken on yet: its own when the readers
    // are behind (their cores busy with other work), or one further on.
    if (!ReadNext()) {
      Pause();
      ++spin;
    }
  }
  std::unique_lock lock(mutex_);
  takerSleeping_.store(true);
  slotReady_.wait(lock, [&] { return slot.ready.load(); });
  takerSleeping_.store(false);
}

AssetBundle::OpenedFile BundleReadAhead::Take(std::size_t i) {
  // Out of turn (not a use this class has), the file is read here and now, the readers left as they are.
  if (readers_.empty() || i != taken_.load(std::memory_order_relaxed) || i >= end_) return Open(i);
  ReadUpTo(i + 1);
  Slot& slot = slots_[i % kWindow];
  AwaitReady(slot);
  const bool failed = std::exchange(slot.failed, false);
  AssetBundle::OpenedFile file = std::move(slot.file);
  slot.file = AssetBundle::OpenedFile();
  slot.ready.store(false, std::memory_order_relaxed);
  taken_.store(i + 1);
  if (roomWaiters_.load() > 0) {
    std::lock_guard lock(mutex_);
    roomMade_.notify_all();
  }
  if (failed) return Open(i);
  return file;
}

}  // namespace nuvo

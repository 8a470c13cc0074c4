// The early writing of staged files: its thread runs only once a full batch waits on a disk, never
// for a file system held in memory, and is gone after Finish (the next patch starts a new one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/io/storage.h"
#include "framework/staged_write_back.h"
#include "tests/support/temp_dir.h"

namespace Zel_Framework {
namespace {

namespace fs = std::filesystem;
using holdfasts::test::TempDir;

std::size_t Threads() {
  std::size_t n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) n += task.is_directory() ? 1 : 0;
  return n;
}

// The threads once an ended thread has left the process's list (a joined thread may linger there
// for a moment while the kernel finishes it).
std::size_t ThreadsSettledAt(std::size_t expected) {
  for (int i = 0; i < 200 && Threads() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return Threads();
}

// Stages `count` files in `folder` and hands each to the early writing.
void StageAndBegin(const fs::path& folder, std::size_t count, const std::string& tag) {
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path file = folder / (tag + std::to_string(i));
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    StagedWriteBack::Begin(file);
  }
}

TEST(StagedWriteBackTest, AThreadOnlyWhileBatchesWaitOnADisk) {
  TempDir dir("write-back");
  if (nuvo::Storage::HeldInMemory(dir.Path())) GTEST_SKIP() << "the temporary folder is held in memory";
  const std::size_t before = Threads();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string tag = "r" + std::to_string(round) + "-";
    StageAndBegin(dir.Path(), StagedWriteBack::kBatch - 1, tag);
    EXPECT_EQ(Threads(), before) << "a batch not yet full starts no thread";
    StageAndBegin(dir.Path(), 1, tag + "last-");
    EXPECT_EQ(Threads(), before + 1);
    // Files the commit has moved or removed by the time their writing would begin are no fault.
    StageAndBegin(dir.Path(), StagedWriteBack::kBatch, tag + "gone-");
    for (std::size_t i = 0; i < StagedWriteBack::kBatch; ++i) fs::remove(dir / (tag + "gone-" + std::to_string(i)));
    StagedWriteBack::Finish();
    EXPECT_EQ(ThreadsSettledAt(before), before) << "Finish ends the thread";
  }
  StagedWriteBack::Finish();  // nothing handed over: returns at once
}

TEST(StagedWriteBackTest, NothingForAFileSystemHeldInMemory) {
  const fs::path shm = "/dev/shm";
  if (!fs::is_directory(shm) || !nuvo::Storage::HeldInMemory(shm)) GTEST_SKIP() << "no file system held in memory";
  const fs::path folder = shm / ("holdfasts-write-back-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::size_t before = Threads();
  StageAndBegin(folder, 2 * StagedWriteBack::kBatch, "f");
  EXPECT_EQ(Threads(), before);
  StagedWriteBack::Finish();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace Zel_Framework

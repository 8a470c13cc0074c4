// Free space of a folder's file system, and failed writes told apart by their cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "engine/io/atomic_file.h"
#include "engine/io/storage.h"
#include "tests/support/small_file_system.h"

namespace nuvo {
namespace {

// A 256 KiB file system reports at most that much free, also for a folder not made yet; writing
// past it is NoSpace, writing into it read-only is Denied.
TEST(StorageTest, FreeSpaceAndFaultsOfASmallFileSystem) {
  holdfasts::test::SmallFileSystem small(256 * 1024);
  holdfasts::test::SmallFileSystem readOnly(64 * 1024, true);
  if (!small.Mounted()) GTEST_SKIP() << small.Reason();
  const std::optional<std::uint64_t> free = Storage::FreeBytes(small / "not" / "made" / "yet");
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0u);
  EXPECT_LE(*free, 256u * 1024u);

  AtomicFile full(small / "big.bin");
  ASSERT_TRUE(full.IsOpen()) << full.Error();
  const std::string block(64 * 1024, 'x');
  bool wrote = true;
  for (int i = 0; i < 8 && wrote; ++i) wrote = full.Write(block);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(Storage::Classify(full.ErrorNumber()), StorageFault::NoSpace) << full.Error();

  AtomicFile denied(readOnly / "x.bin");
  EXPECT_FALSE(denied.IsOpen());
  EXPECT_EQ(Storage::Classify(denied.ErrorNumber()), StorageFault::Denied) << denied.Error();
  EXPECT_EQ(Storage::Classify(EIO), StorageFault::Other);
}

}  // namespace
}  // namespace nuvo

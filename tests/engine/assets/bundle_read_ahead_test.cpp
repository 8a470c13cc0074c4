// The preload's read-ahead: files opened on reader threads come to the taker in list order with
// exactly what opening them on the taker's own thread gives, and nothing is left open or running.
#include "engine/assets/bundle_read_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets_test_support.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

bool WriteBundle(const fs::path& file, const std::string& name, std::size_t payload = 200) {
  AssetBundleWriter writer(name);
  writer.AddTextAsset("Assets/Resources/" + name + ".txt", std::string(payload, 'x'));
  return writer.WriteToFile(file);
}

// What a file gave, in a form two outcomes can be compared by.
struct Outcome {
  std::string bundle;  // its name, or empty
  std::string reason;
  std::optional<std::uint64_t> size;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{bundle \"" << o.bundle << "\", reason \"" << o.reason << "\", size "
             << (o.size ? std::to_string(*o.size) : "none") << "}";
}

Outcome Taken(AssetBundle::OpenedFile file) {
  Outcome o;
  o.size = file.fileSize;
  const auto bundle = AssetBundle::FromOpened(std::move(file), &o.reason);
  if (bundle) o.bundle = bundle->Name();
  return o;
}

Outcome Loaded(const std::string& path) {
  Outcome o;
  const auto bundle = AssetBundle::LoadFromFile(path, &o.reason, &o.size);
  if (bundle) o.bundle = bundle->Name();
  return o;
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Well over the window of files the readers may be ahead, of every kind a preload may meet, and
// paths inside the folder (also with doubled slashes), outside it and through a link out of it: each
// comes in turn with the bundle, the reason and the size that loading it there and then gives.
TEST(BundleReadAhead, GivesEachFileInOrderAsLoadingItWould) {
  TempDir dir;
  TempDir outside;
  const fs::path folder = dir.Path() / "AssetBundles";
  fs::create_directories(folder / "ui");
  ASSERT_TRUE(WriteBundle(outside.Path() / "out.assetbundle", "out.assetbundle"));
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "ui/b" + std::to_string(i) + ".assetbundle";
    const fs::path file = folder / name;
    switch (i % 8) {
      case 0: ASSERT_TRUE(WriteBundle(file, name)); break;
      case 1: break;  // missing
      case 2: ASSERT_TRUE(Files::WriteAllBytes(file, Bytes{'N', 'U', 'V', 'O', 'x'})); break;
      case 3: fs::create_directory(file); break;
      case 4: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
      case 5: ASSERT_TRUE(WriteBundle(file, name, i % 16 == 5 ? 100 * 1024 : 10)); break;  // some larger than read whole
      case 6: fs::create_symlink(outside.Path() / "out.assetbundle", file); break;
      case 7: ASSERT_TRUE(WriteBundle(file, "ui/b0.assetbundle")); break;  // calls itself by another's name
    }
    paths.push_back(i % 10 == 9 ? folder.string() + "//" + name : (folder / name).string());
  }
  paths.push_back((outside.Path() / "out.assetbundle").string());
  paths.push_back((outside.Path() / "none.assetbundle").string());

  BundleReadAhead ahead(folder.string(), 0, paths.size(), [&](std::size_t i) { return paths[i]; }, 3);
  ahead.ReadUpTo(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    AssetBundle::OpenedFile file = ahead.Take(i);
    EXPECT_EQ(file.origin, paths[i]);
    EXPECT_EQ(Taken(std::move(file)), Loaded(paths[i])) << paths[i];
  }
}

// Destroyed before the files it read are taken (a preload that stopped at a bundle), the read-ahead
// stops its readers and closes every file they opened, large bundles kept open included.
TEST(BundleReadAhead, StopsAndClosesWhatWasNotTaken) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) {
    const std::string path = (dir.Path() / ("b" + std::to_string(i) + ".assetbundle")).string();
    ASSERT_TRUE(WriteBundle(path, "b" + std::to_string(i), i % 4 == 0 ? 100 * 1024 : 10));
    paths.push_back(path);
  }
  const std::size_t before = OpenDescriptors();
  {
    BundleReadAhead ahead(dir.Path().string(), 0, paths.size(), [&](std::size_t i) { return paths[i]; }, 3);
    ahead.ReadUpTo(paths.size());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(AssetBundle::FromOpened(ahead.Take(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the readers fill their window
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file is read no earlier than allowed: one replaced after the files before it were taken, but
// before it was allowed, is read as it is then.
TEST(BundleReadAhead, ReadsNoFileBeforeItIsAllowed) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back((dir.Path() / ("b" + std::to_string(i) + ".assetbundle")).string());
    ASSERT_TRUE(i == 5 ? Files::WriteAllBytes(paths.back(), Bytes{'x'}) : WriteBundle(paths.back(), "b" + std::to_string(i)));
  }
  BundleReadAhead ahead(dir.Path().string(), 0, paths.size(), [&](std::size_t i) { return paths[i]; }, 3);
  ahead.ReadUpTo(5);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(AssetBundle::FromOpened(ahead.Take(i)));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(WriteBundle(paths[5], "b5"));
  std::string reason;
  const auto last = AssetBundle::FromOpened(ahead.Take(5), &reason);
  ASSERT_TRUE(last) << reason;
  EXPECT_EQ(last->Name(), "b5");
}

}  // namespace
}  // namespace nuvo

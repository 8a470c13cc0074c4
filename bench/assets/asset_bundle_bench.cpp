// Bundle preload cost: open 1,000 bundle files and read one asset from each (what the launcher's
// preload and the first script loads do), reported as time per bundle.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBundles = 1000;

// A folder of kBundles bundles with `assetsPerBundle` text assets of 1 KiB each, made once per size.
class BundleFolder {
 public:
  explicit BundleFolder(int assetsPerBundle) {
    std::string pattern = (fs::temp_directory_path() / "nuvo-bench-assets-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    const std::string body(1024, 'x');
    for (int b = 0; b < kBundles; ++b) {
      nuvo::AssetBundleWriter writer("bundle" + std::to_string(b) + ".assetbundle");
      for (int a = 0; a < assetsPerBundle; ++a) {
        writer.AddTextAsset("Assets/Resources/Folder" + std::to_string(b) + "/Asset" + std::to_string(a) + ".lua.txt",
                            std::string_view(body));
      }
      std::string error;
      if (!writer.WriteToFile(File(b), &error)) std::abort();
    }
  }
  ~BundleFolder() { fs::remove_all(path_); }
  fs::path File(int b) const { return path_ / ("bundle" + std::to_string(b) + ".assetbundle"); }

 private:
  fs::path path_;
};

void BM_OpenBundleAndReadOneAsset(benchmark::State& state) {
  nuvo::Log::SetConsole(false);
  const int assetsPerBundle = static_cast<int>(state.range(0));
  static std::map<int, std::unique_ptr<BundleFolder>> folders;
  auto& folder = folders[assetsPerBundle];
  if (!folder) folder = std::make_unique<BundleFolder>(assetsPerBundle);

  std::vector<fs::path> files;
  std::vector<std::string> paths;
  for (int b = 0; b < kBundles; ++b) {
    files.push_back(folder->File(b));
    paths.push_back("Assets/Resources/Folder" + std::to_string(b) + "/Asset" + std::to_string(assetsPerBundle / 2) +
                    ".lua.txt");
  }
  std::vector<std::unique_ptr<nuvo::AssetBundle>> bundles;
  bundles.reserve(kBundles);
  for (auto _ : state) {
    for (int b = 0; b < kBundles; ++b) {
      auto bundle = nuvo::AssetBundle::LoadFromFile(files[b]);
      auto* text = bundle->LoadAsset<nuvo::TextAsset>(paths[b]);
      benchmark::DoNotOptimize(text->GetBytes().data());
      bundles.push_back(std::move(bundle));
    }
    // All 1,000 stay open together, as after a preload; closing them is timed too.
    bundles.clear();
  }
  state.counters["bundles"] = kBundles;
  state.counters["per_bundle"] =
      benchmark::Counter(kBundles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenBundleAndReadOneAsset)->Arg(1)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// MD5 digests of the framework: GameUtility::MD5FileByPath over files, MD5FileByContent over texts.
// With "--file PATH" it hashes that one file once and prints the digest and the time taken, which
// md5_vs_md5sum.sh compares with md5sum on the same file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "framework/game_utility.h"

namespace {

// A scratch file of `bytes` pseudo-random bytes, removed at exit.
class ScratchFile {
 public:
  explicit ScratchFile(std::size_t bytes) {
    path_ = std::filesystem::temp_directory_path() / ("holdfasts-md5-bench-" + std::to_string(::getpid()));
    std::ofstream out(path_, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Fixed, nonzero xorshift state: each run hashes the same bytes, whereas a zero state would
    // stay zero for ever.
    std::uint64_t x = 88172645463325252ull;
    // The generator's state carries over from block to block, so the blocks differ. The last write
    // is cut to what remains: for 1.5 MiB, the second one writes 524288 bytes.
    for (std::size_t written = 0; written < bytes; written += block.size()) {
      for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
    }
  }
  ~ScratchFile() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void BM_MD5FileByPath(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the 64 MiB are written once, outside the timed loop, and removed at process exit.
  static ScratchFile file(64 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(GameUtility::MD5FileByPath(file.Path()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_MD5FileByPath)->Unit(benchmark::kMillisecond);

void BM_MD5FileByContent(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(GameUtility::MD5FileByContent(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The short text shows the fixed cost per call: 200 bytes pad to just four 64-byte MD5 blocks. The
// 1 MiB text shows throughput.
BENCHMARK(BM_MD5FileByContent)->Arg(200)->Arg(1 << 20);

int HashOneFile(const char* path) {
  // The span covers the whole call, file reading included, but not process startup.
  const auto start = std::chrono::steady_clock::now();
  const std::string digest = GameUtility::MD5FileByPath(path);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %.6f\n", digest.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  nuvo::Log::SetConsole(false);
  // Handled before benchmark::Initialize, so the library never sees this option; with any other
  // argument count the benchmarks run instead.
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0) {
    try {
      return HashOneFile(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

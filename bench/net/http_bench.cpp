// bench_net: the HTTP facility on loopback.
//
//   bench_net                       Google Benchmark cases against an in-process test server
//   bench_net get-list URLS         fetches every URL of the file URLS (one per line) in order, one at
//                                   a time, and prints the wall time
//   bench_net get-file URL TARGET   streams URL to the file TARGET and prints the time and peak memory
//
// http_vs_curl.sh drives the two commands against nginx and compares them with the curl command.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/net/http.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int GetList(const char* listFile) {
  std::ifstream in(listFile);
  std::vector<std::string> urls;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) urls.push_back(line);
  if (urls.empty()) {
    std::fprintf(stderr, "bench_net: no URLs in %s\n", listFile);
    return 2;
  }
  size_t failures = 0;
  std::uint64_t bytes = 0;
  const auto start = Clock::now();
  for (const auto& url : urls) {
    auto request = nuvo::Http::Get(url);
    nuvo::Http::WaitFor(*request, std::chrono::seconds(30));
    if (!request->Succeeded()) {
      if (++failures == 1) std::fprintf(stderr, "bench_net: %s: %s\n", url.c_str(), request->Error().c_str());
    }
    bytes += request->BytesReceived();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("requests %zu bytes %llu failures %zu seconds %.4f\n", urls.size(),
              static_cast<unsigned long long>(bytes), failures, seconds);
  return failures == 0 ? 0 : 1;
}

int GetFile(const char* url, const char* target) {
  const auto start = Clock::now();
  auto request = nuvo::Http::GetFile(url, target);
  nuvo::Http::WaitFor(*request, std::chrono::minutes(10));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!request->Succeeded()) {
    std::fprintf(stderr, "bench_net: %s: %s\n", url, request->Error().c_str());
    return 1;
  }
  std::printf("bytes %llu seconds %.3f max_rss_kib %ld\n", static_cast<unsigned long long>(request->BytesReceived()),
              seconds, MaxRssKiB());
  return 0;
}

// One GET of a 16 KiB body per iteration over a kept-alive loopback connection.
void BM_SequentialGet16KiB(benchmark::State& state) {
  holdfasts::test::TestHttpServer server;
  const std::string body(16 * 1024, 'x');
  server.Routes().Get("/f", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/octet-stream");
  });
  server.Start();
  const std::string url = server.Url("/f");
  for (auto _ : state) {
    auto request = nuvo::Http::Get(url);
    nuvo::Http::WaitFor(*request);
    if (!request->Succeeded()) state.SkipWithError(request->Error().c_str());
    benchmark::DoNotOptimize(request->Text().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SequentialGet16KiB)->Unit(benchmark::kMicrosecond);

// A local file location read (the packaged folder read as a request), two pumps per read.
void BM_FileLocationRead16KiB(benchmark::State& state) {
  holdfasts::test::TempDir dir("bench");
  const auto path = dir.WriteFile("f.bytes", std::string(16 * 1024, 'x')).string();
  for (auto _ : state) {
    auto request = nuvo::Http::Get(path);
    nuvo::Http::WaitFor(*request);
    benchmark::DoNotOptimize(request->Text().data());
  }
}
BENCHMARK(BM_FileLocationRead16KiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "get-list" && argc == 3) return GetList(argv[2]);
  if (mode == "get-file" && argc == 4) return GetFile(argv[2], argv[3]);
  if (!mode.empty() && !mode.starts_with("--")) {
    std::fprintf(stderr, "usage: bench_net [get-list URLS | get-file URL TARGET | benchmark flags]\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

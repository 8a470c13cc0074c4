// The scaler's bilinear 1920 × 1080 → 800 × 450 (the share copy of a Full HD screen): on every
// processor, on one thread, and stb_image_resize on the same float colours and on the same pixels
// as bytes. Then the memory the texture form holds at its peak and after the call.

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "capture/texture_scale.h"
#include "engine/assets/texture2d.h"

// Counts the bytes held through operator new, so the scaler's peak can be read.
namespace {
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size + 16);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  const std::size_t now = heldBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}
void Free(void* p) noexcept {
  if (p == nullptr) return;
  void* base = static_cast<char*>(p) - 16;
  heldBytes.fetch_sub(*static_cast<std::size_t*>(base));
  std::free(base);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace {

using nuvo::Color;
constexpr int kW = 1920, kH = 1080, kNewW = 800, kNewH = 450;

const std::vector<Color>& Source() {
  static const std::vector<Color> colors = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Color> c(std::size_t(kW) * kH);
    for (Color& x : c) x = Color{unit(random), unit(random), unit(random), 1};
    return c;
  }();
  return colors;
}

// Arg: processors (0: every processor of the machine, the scaler's own choice; 1: one thread).
void BM_Bilinear(benchmark::State& state) {
  TextureScale::SetProcessorCount(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TextureScale::Bilinear(Source(), kW, kH, kNewW, kNewH));
  state.counters["threads"] = TextureScale::ProcessorCount();
  TextureScale::SetProcessorCount(0);
}
BENCHMARK(BM_Bilinear)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// stb's float resizer on the same four-float colours (triangle filter: bilinear when enlarging, a
// box-like average when reducing; linear colour space so that it does the same arithmetic kind).
void BM_StbFloat(benchmark::State& state) {
  std::vector<float> out(std::size_t(kNewW) * kNewH * 4);
  const float* in = &Source().front().r;
  for (auto _ : state) {
    stbir_resize_float_generic(in, kW, kH, 0, out.data(), kNewW, kNewH, 0, 4, 3, 0, STBIR_EDGE_CLAMP,
                               STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StbFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

// stb on the pixels as bytes (what a capture texture stores), RGB24.
void BM_StbBytes(benchmark::State& state) {
  std::vector<std::uint8_t> in(std::size_t(kW) * kH * 3);
  for (std::size_t i = 0; i < Source().size(); ++i) {
    in[i * 3] = std::uint8_t(Source()[i].r * 255), in[i * 3 + 1] = std::uint8_t(Source()[i].g * 255);
    in[i * 3 + 2] = std::uint8_t(Source()[i].b * 255);
  }
  std::vector<std::uint8_t> out(std::size_t(kNewW) * kNewH * 3);
  for (auto _ : state) {
    stbir_resize_uint8_generic(in.data(), kW, kH, 0, out.data(), kNewW, kNewH, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StbBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The texture form on an RGB24 Full HD capture: the peak held during the call above what was held
// before it, and what stays held after it (the texture itself shrinks to 800 × 450).
void BM_TextureMemory(benchmark::State& state) {
  for (auto _ : state) {
    nuvo::Texture2D tex(kW, kH, nuvo::TextureFormat::RGB24, false);
    tex.SetPixels(Source());
    const std::size_t before = heldBytes.load();
    peakBytes.store(before);
    TextureScale::Bilinear(tex, kNewW, kNewH);
    const std::size_t after = heldBytes.load();
    state.counters["peak_MB"] = double(peakBytes.load() - before) / 1e6;
    state.counters["texColors_MB"] = double(std::size_t(kW) * kH * sizeof(Color)) / 1e6;
    // Bytes held after the call beyond the texture's own smaller pixels (negative: freed).
    state.counters["kept_after_MB"] =
        (double(after) - double(before) - double(std::size_t(kNewW) * kNewH * 3) + double(std::size_t(kW) * kH * 3)) / 1e6;
  }
}
BENCHMARK(BM_TextureMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

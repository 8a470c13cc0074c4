#pragma once
// What the render benchmarks share: the headless renderer on a 1920x1080 screen, a frame finished on
// the GPU (one pixel of the screen read back, so the rasteriser's work is inside the measurement),
// and the fastest of the repetitions (llvmpipe's rasteriser threads share the machine: the fastest
// is the frame's own cost).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_component_types.h"

namespace frame_bench {

inline void StartRenderer() {
  static const bool started = [] {
    nuvo::Log::SetConsole(false);
    nuvo::Screen::SetSize(1920, 1080);
    nuvo::RegisterUiComponentTypes();
    nuvo::Renderer::Start(nuvo::RendererOptions{});
    nuvo::Renderer::WaitReady();
    return true;
  }();
  (void)started;
}

inline void FrameAndSync() {
  nuvo::FrameLoop::RunFrame();
  nuvo::Texture2D pixel(1, 1);
  pixel.ReadPixels(nuvo::Rect{960, 540, 1, 1}, 0, 0);
  benchmark::DoNotOptimize(pixel.GetPixelData().data());
}

inline double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace frame_bench

// The screen capture for sharing (routine A) on the real headless renderer at 1920 x 1080 and a
// capped 60 frames a second: from the read-back at the end of one frame to both JPEG files written
// in the next, in milliseconds and frames; with the files on a real disk and on tmpfs. Beside it,
// the same frames without a capture, and the parts (read-back, scaling, encoding) alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "capture/screen_capture.h"
#include "capture/texture_scale.h"
#include "engine/assets/texture2d.h"
#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

struct Scene {
  Scene() {
    nuvo::Log::SetConsole(false);
    nuvo::Screen::SetSize(1920, 1080);
    std::string error;
    if (!nuvo::Renderer::Start(nuvo::RendererOptions{}, &error) || !nuvo::Renderer::WaitReady()) {
      std::fprintf(stderr, "no renderer: %s\n", error.c_str());
      std::exit(1);
    }
    auto* camera = nuvo::GameObject::Create("Main")->AddComponent<nuvo::Camera>();
    camera->SetBackgroundColor(nuvo::Color{0.2f, 0.5f, 0.8f, 1});
    capture = nuvo::GameObject::Create("ScreenCaput")->AddComponent<ScreenCapture>();
    nuvo::FrameLoop::RunFrame();
  }
  ScreenCapture* capture = nullptr;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Runs one frame and then waits out the rest of its 60 Hz period.
void CappedFrame(Clock::time_point& start) {
  nuvo::FrameLoop::RunFrame();
  start += kFramePeriod;
  std::this_thread::sleep_until(start);
}

// Arg 0: files on the real disk (the system's temporary folder); 1: on tmpfs (/dev/shm).
void BM_ShareRoutine(benchmark::State& state) {
  Scene& scene = TheScene();
  const std::filesystem::path folder =
      (state.range(0) == 0 ? std::filesystem::path("/var/tmp") : std::filesystem::path("/dev/shm")) / "holdfasts-share-bench";
  std::filesystem::create_directories(folder);
  nuvo::Application::SetWritableDataPath(folder.string());
  const std::string share = (folder / "Screenshot.png").string();
  double frames = 0;
  for (auto _ : state) {
    std::filesystem::remove(share);
    std::filesystem::remove(ScreenCapture::ThumbnailPath());
    scene.capture->SaveScreenshot(CaptureMethod::ReadPixels_Asynch, share);
    Clock::time_point frameStart = Clock::now();
    // Frame 1: the read-back at its end.
    const auto beforeReadBack = Clock::now();
    nuvo::FrameLoop::RunFrame();
    frameStart += kFramePeriod;
    std::this_thread::sleep_until(frameStart);
    // Frame 2 onwards: scaled, encoded and written.
    int n = 1;
    Clock::time_point written;
    do {
      nuvo::FrameLoop::RunFrame();
      written = Clock::now();
      ++n;
      frameStart += kFramePeriod;
      std::this_thread::sleep_until(frameStart);
    } while (!std::filesystem::exists(ScreenCapture::ThumbnailPath()) && n < 10);
    // From the start of the read-back's frame (its drawing is BM_PlainFrames' cost) to the files.
    state.SetIterationTime(std::chrono::duration<double>(written - beforeReadBack).count());
    frames += n;
  }
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ShareRoutine)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The same capped frames with no capture: what the two frames cost anyway.
void BM_PlainFrames(benchmark::State& state) {
  TheScene();
  for (auto _ : state) {
    Clock::time_point frameStart = Clock::now();
    const auto t0 = Clock::now();
    CappedFrame(frameStart);
    nuvo::FrameLoop::RunFrame();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_PlainFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The parts: the read-back of a Full HD screen, the two scalings, the two JPEG encodes.
void BM_ReadBack(benchmark::State& state) {
  TheScene();
  for (auto _ : state) {
    nuvo::Texture2D tex(1920, 1080, nuvo::TextureFormat::RGB24, false);
    benchmark::DoNotOptimize(tex.ReadPixels(nuvo::Rect{0, 0, 1920, 1080}, 0, 0));
  }
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);

void BM_ScaleAndEncode(benchmark::State& state) {
  TheScene();
  nuvo::Texture2D screen(1920, 1080, nuvo::TextureFormat::RGB24, false);
  screen.ReadPixels(nuvo::Rect{0, 0, 1920, 1080}, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    nuvo::Texture2D tex(1920, 1080, nuvo::TextureFormat::RGB24, false);
    tex.SetPixelData(screen.GetPixelData());
    state.ResumeTiming();
    TextureScale::Bilinear(tex, 800, 450);
    benchmark::DoNotOptimize(tex.EncodeToJPG(40));
    TextureScale::Bilinear(tex, 160, 90);
    benchmark::DoNotOptimize(tex.EncodeToJPG(40));
  }
}
BENCHMARK(BM_ScaleAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

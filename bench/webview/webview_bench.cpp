// The web view's costs in the host, for webview_vs_wpe.sh to set beside the standalone WPE program
// (wpe_first_frame) in the same run:
//
//   bench_webview --pages URL URL2   the milliseconds from a WebView's creation to the first frame in
//                                    its texture that shows URL (a red page), then from LoadUrl(URL2)
//                                    to the first that shows URL2 (a blue page): "first MS\nnext MS"
//   bench_webview                    the median frame (the frame loop's work and the screen drawn) of a
//                                    game screen (a full-screen picture) with no web view, with one idle
//                                    page shown over it, with that page hidden, and with the page's pixels
//                                    drawn as a second picture instead of the page
//
// The screen is 800 x 600, headless, as the peer's view.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/webview/web_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Shows(const nuvo::WebView& view, bool red) {
  const nuvo::Texture2D* t = view.GetTexture();
  if (t->Width() != kWidth || t->Height() != kHeight) return false;
  const nuvo::Color c = t->GetPixel(kWidth / 2, kHeight / 2);
  return red ? (c.r > 0.94f && c.g < 0.06f && c.b < 0.06f) : (c.b > 0.94f && c.g < 0.06f && c.r < 0.06f);
}

// Frames until the view shows the page; false after 20 s.
bool RunUntilShown(const nuvo::WebView& view, bool red) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!Shows(view, red)) {
    if (Clock::now() > end) return false;
    nuvo::FrameLoop::RunFrame();
  }
  return true;
}

// One frame as a player sees it: the frame loop's work, then the screen drawn (a one-pixel read).
double FrameMicros() {
  nuvo::Texture2D pixel(1, 1, nuvo::TextureFormat::RGBA32, false);
  const auto start = Clock::now();
  nuvo::FrameLoop::RunFrame();
  pixel.ReadPixels(nuvo::Rect{0, 0, 1, 1}, 0, 0);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double MedianFrame(int frames) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) times.push_back(FrameMicros());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  nuvo::Log::SetConsole(false);
  nuvo::Screen::SetSize(kWidth, kHeight);
  std::string error;
  if (!nuvo::Renderer::Start(nuvo::RendererOptions{}, &error) || !nuvo::Renderer::WaitReady()) {
    std::fprintf(stderr, "bench_webview: no renderer: %s\n", error.c_str());
    return 1;
  }
  nuvo::GameObject::Create("Camera")->AddComponent<nuvo::Camera>();
  for (int i = 0; i < 10; ++i) nuvo::FrameLoop::RunFrame();

  if (argc == 4 && std::strcmp(argv[1], "--pages") == 0) {
    const auto created = Clock::now();
    auto* view = nuvo::GameObject::Create("Web")->AddComponent<nuvo::WebView>();
    view->SetRect(0, 0, kWidth, kHeight);
    view->Show();
    view->LoadUrl(argv[2]);
    if (!RunUntilShown(*view, true)) return 1;
    std::printf("first %.1f\n", Ms(Clock::now() - created));
    const auto loading = Clock::now();
    view->LoadUrl(argv[3]);
    if (!RunUntilShown(*view, false)) return 1;
    std::printf("next %.1f\n", Ms(Clock::now() - loading));
    return 0;
  }

  // The game's screen: a full-screen picture on a canvas, as a login screen's background.
  nuvo::Texture2D background(kWidth, kHeight, nuvo::TextureFormat::RGB24, false);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) background.SetPixel(x, y, nuvo::Color{0, 0.5f, 0, 1});
  background.Apply(false);
  nuvo::GameObject* canvas = nuvo::GameObject::Create("Canvas");
  canvas->AddComponent<nuvo::Canvas>();
  nuvo::GameObject* picture = nuvo::GameObject::Create("Background", canvas);
  auto* rt = picture->AddComponent<nuvo::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  picture->AddComponent<nuvo::RawImage>()->SetTexture(&background);
  const double without = MedianFrame(300);
  auto* view = nuvo::GameObject::Create("Web")->AddComponent<nuvo::WebView>();
  view->SetRect(0, 0, kWidth, kHeight);
  view->Show();
  view->LoadHtml("<body style='margin:0;background:#f00'><p>An idle notice page.</p></body>", "");
  if (!RunUntilShown(*view, true)) return 1;
  for (int i = 0; i < 30; ++i) nuvo::FrameLoop::RunFrame();  // the page settles
  const long frames = view->FramesReceived();
  const double with = MedianFrame(300);
  view->Hide();
  const double hidden = MedianFrame(300);
  // The same pixels without a web view: the page's last frame drawn by a RawImage over the screen.
  nuvo::Texture2D copy(kWidth, kHeight);
  copy.SetPixelData(view->GetTexture()->GetPixelData());
  copy.Apply(false);
  nuvo::GameObject* overlay = nuvo::GameObject::Create("Overlay", canvas);
  auto* ort = overlay->AddComponent<nuvo::RectTransform>();
  ort->anchorMin = {0, 0};
  ort->anchorMax = {1, 1};
  overlay->AddComponent<nuvo::RawImage>()->SetTexture(&copy);
  const double samePixels = MedianFrame(300);
  std::printf("frame of a full-screen game screen: median %.1f us; with one idle page shown over it: median %.1f us; "
              "ratio %.2f (page frames meanwhile: %ld)\n",
              without, with, with / without, view->FramesReceived() - frames);
  std::printf("the page hidden: median %.1f us, ratio %.2f; the same pixels as a picture over the screen instead of "
              "the page: median %.1f us, ratio of the page to it %.2f\n",
              hidden, hidden / without, samePixels, with / samePixels);
  return 0;
}

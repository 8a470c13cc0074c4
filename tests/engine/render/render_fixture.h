#pragma once
// Shared fixture of the pixel tests: the headless renderer on a small screen, a clean scene, and
// pixel reads of the screen with a tolerance that survives the rasteriser's rounding.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"

namespace nuvo::testing {

inline constexpr int kScreenWidth = 64;
inline constexpr int kScreenHeight = 36;
inline constexpr int kTolerance = 6;  // per channel, of 255

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsole(false);
    receiver_ = Log::AddReceiver([this](const std::string& text, const std::string&, LogType type) {
      if (type == LogType::Error || type == LogType::Exception) errors.push_back(text);
    });
    Screen::SetSize(kScreenWidth, kScreenHeight);
    std::string error;
    // No WaitReady: the first read makes the headless context, as in a run.
    ASSERT_TRUE(Renderer::Start(RendererOptions{}, &error)) << error;
  }
  void TearDown() override {
    SceneManager::Get().Reset();
    ComponentDispatcher::Get().FlushDestroyed();
    Renderer::Stop();
    Log::RemoveReceiver(receiver_);
    Log::SetConsole(true);
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
  }

  // One whole frame, then the screen as a texture.
  Bitmap Frame() {
    FrameLoop::RunFrame();
    return Screenshot();
  }
  static Bitmap Screenshot() {
    Texture2D shot(Screen::Width(), Screen::Height(), TextureFormat::RGBA32, false);
    std::string error;
    EXPECT_TRUE(shot.ReadPixels(Rect{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())},
                                0, 0, &error))
        << error;
    return shot.GetImage();
  }

  std::vector<std::string> errors;

 private:
  int receiver_ = 0;
};

// The pixel at (x, y) matches the colour within the tolerance (alpha not compared).
inline ::testing::AssertionResult PixelNear(const Bitmap& image, int x, int y, int r, int g, int b) {
  const std::uint8_t* p = image.Pixel(x, y);
  if (std::abs(p[0] - r) <= kTolerance && std::abs(p[1] - g) <= kTolerance && std::abs(p[2] - b) <= kTolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << ","
                                       << int(p[2]) << ", expected " << r << "," << g << "," << b;
}

}  // namespace nuvo::testing

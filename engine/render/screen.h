#pragma once
// The running screen: its size in pixels, what scripts, layout and capture read. 1920 x 1080 until
// the runner (the `--screen` setting) or the window (when resized) sets it.

namespace nuvo {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;

  static int Width();
  static int Height();
  // Sizes below 1 count as 1.
  static void SetSize(int width, int height);
};

}  // namespace nuvo

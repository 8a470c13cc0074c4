#pragma once
// The running screen: its size in pixels, what scripts, layout and capture read. A view onto the
// installed host context's screen section; 1920 x 1080 while that gives no size. The runner (the
// `--screen` flag) and the window (when resized) set it.

#include "engine/render/display_orientation.h"

namespace nuvo {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;

  static int Width();
  static int Height();
  // Sizes below 1 count as 1.
  static void SetSize(int width, int height);
  // Portrait when the height is greater than the width, else landscape.
  static DisplayOrientation Orientation();
  // Pixels per inch of the screen; 160 (a phone's baseline density) until set. Values of 0 or
  // less (unknown) give 160.
  static float Dpi();
  static void SetDpi(float dpi);
};

}  // namespace nuvo

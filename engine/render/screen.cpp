#include "engine/render/screen.h"

#include <algorithm>

#include "engine/core/host_context.h"

namespace nuvo {

// Screen.width and height are static members of the scripts' API (a window's resize sets them):
// they read and write the host context installed for the run.
int Screen::Width() {
  const int width = HostContext::Current().screen.width;
  return width > 0 ? width : kDefaultWidth;
}

int Screen::Height() {
  const int height = HostContext::Current().screen.height;
  return height > 0 ? height : kDefaultHeight;
}

void Screen::SetSize(int width, int height) {
  HostContext::Current().screen.width = std::max(width, 1);
  HostContext::Current().screen.height = std::max(height, 1);
}

DisplayOrientation Screen::Orientation() {
  return Height() > Width() ? DisplayOrientation::Portrait : DisplayOrientation::Landscape;
}

namespace {
float& DpiSetting() {
  static float dpi = 160.0f;
  return dpi;
}
}  // namespace

float Screen::Dpi() { return DpiSetting(); }

void Screen::SetDpi(float dpi) { DpiSetting() = dpi > 0 ? dpi : 160.0f; }

}  // namespace nuvo

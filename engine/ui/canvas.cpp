/*
 * Keeps a list of the existing canvases and works out their scale and size. Constructing a canvas
 * lists it and installs UI drawing and the event system; AllCanvases then filters and sorts the
 * list on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_drawing.h"

namespace nuvo {
namespace {

// Holds plain pointers without owning them; the destructor must remove its own, or the list would
// dangle.
std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

}  // namespace

Canvas::Canvas() {
  Canvases().push_back(this);
  UiDrawing::Install();
  EventSystem::Install();
}

Canvas::~Canvas() { std::erase(Canvases(), this); }

float Canvas::ScaleFactor(int targetWidth, int targetHeight) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) {
    // A pixel per unit on the screen; a target of another size (a capture) sees the same layout.
    return static_cast<float>(targetWidth) / static_cast<float>(Screen::Width());
  }
  // With a reference of 800x600 and a target of 1600x900 the factors are 2 and 1.5: Expand gives
  // 1.5, Shrink 2, and an even match about 1.73, the square root of their product.
  const float byWidth = static_cast<float>(targetWidth) / referenceResolution.x;
  const float byHeight = static_cast<float>(targetHeight) / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(byWidth, byHeight);
    case ScreenMatchMode::Shrink:
      return std::max(byWidth, byHeight);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // A geometric blend, so that halfway between a factor of 2 and of 1/2 is 1.
  const float logWidth = std::log2(byWidth);
  const float logHeight = std::log2(byHeight);
  return std::exp2(logWidth + (logHeight - logWidth) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

Rect Canvas::CanvasSize() const {
  const float scale = ScaleFactor(Screen::Width(), Screen::Height());
  return Rect{0, 0, static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
}

std::vector<Canvas*> Canvas::AllCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : Canvases())
    if (c->IsActiveAndEnabled()) out.push_back(c);
  // A stable sort keeps canvases of equal sorting order in the order they were created.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

}  // namespace nuvo

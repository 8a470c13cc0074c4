#pragma once
// A canvas: the root of a UI tree and the place it is drawn. Its rectangle is the screen (or the
// camera's target) in canvas units: with a reference resolution the units are scaled so that the
// layout keeps its proportions on any screen (by `screenMatchMode`: matching width, height or
// between, by `matchWidthOrHeight` 0..1; or Expand, fitting the whole reference area on the screen);
// without one a unit is a pixel. `minTextPixels` keeps its texts readable on small screens. Overlay canvases are drawn over every
// camera in sorting order; a camera canvas is drawn by its camera, into the camera's target.

#include <vector>

#include "engine/assets/rect.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/core/math/vector2.h"

namespace nuvo {

enum class CanvasRenderMode { Overlay, Camera };

// How a reference resolution meets the screen. MatchWidthOrHeight blends the width's and the
// height's factor by `matchWidthOrHeight`; Expand takes the smaller one, so the reference area fits
// on any screen whole (matching the width on a screen narrower than the reference, the height on a
// wider one) and the canvas is at least the reference size both ways; Shrink takes the larger one.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Behaviour {
 public:
  Canvas();
  ~Canvas() override;

  CanvasRenderMode renderMode = CanvasRenderMode::Overlay;
  int sortingOrder = 0;
  Vector2 referenceResolution{0, 0};  // 0: no scaling
  float matchWidthOrHeight = 0.5f;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // Texts under this canvas are drawn at least this many pixels high on the screen (0: as scaled).
  float minTextPixels = 0;

  Camera* WorldCamera() const { return camera_.Get(); }
  void SetWorldCamera(Camera* camera) { camera_ = camera; }

  // Target pixels per canvas unit for a target of that size.
  float ScaleFactor(int targetWidth, int targetHeight) const;
  // The canvas's rectangle in its units, for the screen.
  Rect CanvasSize() const;

  // Live canvases, active and enabled, in drawing order (sorting order, then creation).
  static std::vector<Canvas*> AllCanvases();

 private:
  Ref<Camera> camera_;
};

}  // namespace nuvo

#pragma once
// Lays the canvases out at every frame's render step (their size fitters), drawn or not.
// Draws the UI: each canvas's tree of controls (lays out its size fitters, then draws its graphics in
// tree order, parents before children, with canvas-group alpha), overlay canvases over every camera,
// camera canvases by their camera; and, after the drawing pass, the immediate-mode labels.
// Also walks a canvas the same way for the event system's hit tests.

#include <functional>

#include "engine/assets/rect.h"

namespace nuvo {

class Canvas;
class Graphic;

class UiDrawing {
 public:
  // Joins the renderer's layers once; canvases and immediate-mode labels call it.
  static void Install();

  // A 2D affine map of target pixels: (x, y) -> (a x + c y + tx, b x + d y + ty). The scale and
  // z rotation of the rect transforms above a graphic, each about its own pivot.
  struct MeshTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // This map after `inner` (inner applies first).
    MeshTransform Then(const MeshTransform& inner) const;
  };

  // What a walk sees of each active, enabled graphic, in drawing order.
  struct Visit {
    Graphic* graphic;
    Rect pixels;           // target pixels, y up
    float scale;           // target pixels per canvas unit
    float alpha;           // product of the canvas groups above
    bool blocksRaycasts;   // false when a canvas group above lets the pointer through
    bool interactable;     // false when a canvas group above turns input off
    MeshTransform transform;  // applied to the graphic's mesh when drawn
  };
  static void Walk(const Canvas& canvas, int targetWidth, int targetHeight, const std::function<void(const Visit&)>& visit);
};

}  // namespace nuvo

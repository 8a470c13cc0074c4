#pragma once
// Draws the world's renderers for each camera, after it clears and before its canvases: each
// renderer's triangles are taken from world units to the target's pixels by the camera's
// orthographic view (the camera's position at the target's centre, `orthographicSize` world units
// from the centre to the top edge).

namespace nuvo {

class Camera;

class WorldDrawing {
 public:
  // Joins the renderer's layers once; the first renderer component calls it.
  static void Install();
  // Target pixels (y up) of a world point seen by `camera` on a target of that size.
  static void WorldToPixels(const Camera& camera, int targetWidth, int targetHeight, float& x, float& y);
};

}  // namespace nuvo

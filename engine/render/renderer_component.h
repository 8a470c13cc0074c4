#pragma once
// The base of the components that draw in the world (particles, skinned meshes): what every camera
// draws before its canvases, in world units (x right, y up) seen through the camera's orthographic
// view. Lower sorting orders are drawn first, so a higher one is on top; equal orders keep creation
// order. A disabled renderer, or one on an inactive object, draws nothing.

#include <vector>

#include "engine/assets/material.h"
#include "engine/assets/texture2d.h"
#include "engine/core/behaviour.h"
#include "engine/core/math/bounds.h"
#include "engine/core/ref.h"
#include "engine/render/ui_mesh.h"

namespace nuvo {

class RendererComponent : public Behaviour {
 public:
  RendererComponent();
  ~RendererComponent() override;

  int sortingOrder = 0;
  Material* material() const { return material_.Get(); }
  void SetMaterial(Material* material) { material_ = material; }
  // Drawn on every triangle (without one: white, or the renderer's own default).
  Texture2D* texture() const { return texture_.Get(); }
  void SetTexture(Texture2D* texture) { texture_ = texture; }
  // The texture the triangles are drawn with: `texture`, or the renderer's default when none is set.
  virtual const Texture2D* DrawTexture() const { return texture(); }

  // The box around what the renderer draws, in world units.
  virtual Bounds bounds() const = 0;
  // The triangles to draw, positions in world units (z is ignored by the orthographic view).
  virtual void BuildWorldMesh(UIMesh& out) const = 0;

  // Active and enabled renderers in drawing order.
  static std::vector<RendererComponent*> AllRenderers();

 private:
  Ref<Material> material_;
  Ref<Texture2D> texture_;
};

}  // namespace nuvo

#pragma once
// A drawn UI control: a colour, an optional material, and a mesh it builds for its rectangle each
// time it is drawn. Mesh effects on the same object rewrite the mesh before it is drawn. A graphic
// whose raycast-target flag is set can take the pointer.

#include "engine/assets/material.h"
#include "engine/assets/rect.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_mesh.h"
#include "engine/core/math/color.h"

namespace nuvo {

class Graphic : public Behaviour {
 public:
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }

  // The material set on this control, or null for the default UI material.
  Material* GetMaterial() const { return material_.Get(); }
  // Null puts the default back.
  void SetMaterial(Material* material) { material_ = material; }

  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }

  // A colour multiplied in by the control's state (a button's pressed tint); white by default.
  const Color& Tint() const { return tint_; }
  void SetTint(const Color& tint) { tint_ = tint; }

  // The mesh for `rect` (target pixels, y up) at `scale` target pixels per canvas unit, with the
  // mesh effects applied. Text needs the renderer's context for its glyphs.
  void BuildMesh(UIMesh& mesh, const Rect& rect, float scale);
  // The texture and material the mesh is drawn with.
  DrawState GetDrawState() const;

  // The vertex colour: colour times tint.
  Color32 VertexColor() const;

 protected:
  virtual void PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) = 0;
  virtual void MainTexture(DrawState& state) const { (void)state; }

 private:
  Color color_;
  Color tint_;
  Ref<Material> material_;
  bool raycastTarget_ = true;
};

}  // namespace nuvo

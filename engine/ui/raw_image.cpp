/*
 * Draws one quad over the rectangle with the control's UV rectangle, and picks which texture field
 * of the draw state to fill by the held object's dynamic type.
 */
#include "engine/ui/raw_image.h"

#include "engine/assets/texture2d.h"
#include "engine/render/render_texture.h"

namespace nuvo {

void RawImage::PopulateMesh(UIMesh& mesh, const Rect& rect, float) { mesh.AddQuad(rect, uvRect_, VertexColor()); }

void RawImage::MainTexture(DrawState& state) const {
  Object* texture = texture_.Get();
  if (auto* t = dynamic_cast<Texture2D*>(texture)) state.texture = t;
  if (auto* rt = dynamic_cast<RenderTexture*>(texture)) state.glTexture = Renderer::ColorTextureOf(*rt);
}

}  // namespace nuvo

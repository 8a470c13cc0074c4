/*
 * Turns an image control into tinted quads and names the texture they sample. PopulateMesh and
 * MainTexture both ask ActiveSprite, so texture coordinates and texture agree as long as the
 * sprites don't change between the two calls. Without a usable sprite one quad covers the
 * rectangle and the draw state's texture is left as it came.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/assets/sprite.h"

namespace nuvo {

const nuvo::Sprite* Image::ActiveSprite() const {
  // An override that has no texture falls through to the plain sprite.
  if (auto* s = dynamic_cast<const nuvo::Sprite*>(override_.Get()); s != nullptr && s->Texture() != nullptr) return s;
  if (auto* s = dynamic_cast<const nuvo::Sprite*>(sprite_.Get()); s != nullptr && s->Texture() != nullptr) return s;
  return nullptr;
}

void Image::PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) {
  const Color32 color = VertexColor();
  const nuvo::Sprite* sprite = ActiveSprite();
  if (sprite == nullptr) {
    mesh.AddQuad(rect, Rect{0, 0, 1, 1}, color);
    return;
  }
  // The sprite's rectangle (pixels from the texture's top-left) as texture coordinates (v up).
  const Texture2D& texture = *sprite->Texture();
  const float tw = static_cast<float>(texture.Width());
  const float th = static_cast<float>(texture.Height());
  const Rect& r = sprite->GetRect();
  const float u0 = r.x / tw;
  const float u1 = (r.x + r.width) / tw;
  // Sprite rectangles count y down from the top while v runs up: y 10 and height 20 in a texture
  // 100 high give v0 0.7 and v1 0.9.
  const float v0 = 1 - (r.y + r.height) / th;  // the sprite's bottom
  const float v1 = 1 - r.y / th;
  const SpriteBorder& b = sprite->Border();
  if (type_ == ImageType::Simple || (b.left <= 0 && b.right <= 0 && b.top <= 0 && b.bottom <= 0)) {
    mesh.AddQuad(rect, Rect{u0, v0, u1 - u0, v1 - v0}, color);
    return;
  }
  // Nine pieces: columns and rows at the borders (shrunk evenly when the rectangle is too small).
  const float fitX = std::min(1.0f, rect.width / std::max((b.left + b.right) * scale, 0.001f));
  // Borders of 30 and 30 at scale 1 in a rectangle 40 high fit by 40/60, so each shrinks to about
  // 20 and they meet. The 0.001 floor avoids dividing by zero when both borders are 0.
  const float fitY = std::min(1.0f, rect.height / std::max((b.top + b.bottom) * scale, 0.001f));
  const float xs[4] = {rect.XMin(), rect.XMin() + b.left * scale * fitX, rect.XMax() - b.right * scale * fitX, rect.XMax()};
  const float ys[4] = {rect.YMin(), rect.YMin() + b.bottom * scale * fitY, rect.YMax() - b.top * scale * fitY, rect.YMax()};
  const float us[4] = {u0, u0 + b.left / tw, u1 - b.right / tw, u1};
  const float vs[4] = {v0, v0 + b.bottom / th, v1 - b.top / th, v1};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      if (xs[col + 1] > xs[col] && ys[row + 1] > ys[row])
        mesh.AddQuad(Rect{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]},
                     Rect{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, color);
}

void Image::MainTexture(DrawState& state) const {
  if (const nuvo::Sprite* sprite = ActiveSprite()) state.texture = sprite->Texture();
}

}  // namespace nuvo

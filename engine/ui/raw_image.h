#pragma once
// An image control showing a texture as it is (a video's frames, a render target), tinted by its
// colour, over the part of the texture given by its UV rectangle.

#include "engine/ui/graphic.h"

namespace nuvo {

class RawImage : public Graphic {
 public:
  // A Texture2D or a RenderTexture; anything else draws white.
  Object* Texture() const { return texture_.Get(); }
  void SetTexture(Object* texture) { texture_ = texture; }
  const Rect& UvRect() const { return uvRect_; }
  void SetUvRect(const Rect& uv) { uvRect_ = uv; }

 protected:
  void PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) override;
  void MainTexture(DrawState& state) const override;

 private:
  Ref<Object> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace nuvo

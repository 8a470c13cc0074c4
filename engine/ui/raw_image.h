#pragma once
// An image control showing a texture as it is (a video's frames, a render target).

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/color.h"

namespace nuvo {

class RawImage : public Behaviour {
 public:
  Object* Texture() const { return texture_.Get(); }
  void SetTexture(Object* texture) { texture_ = texture; }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }

 private:
  Ref<Object> texture_;
  Color color_;
};

}  // namespace nuvo

#pragma once
// An image control showing a sprite, tinted by a colour.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/color.h"

namespace nuvo {

class Image : public Behaviour {
 public:
  Object* Sprite() const { return sprite_.Get(); }
  void SetSprite(Object* sprite) { sprite_ = sprite; }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }

 private:
  Ref<Object> sprite_;
  Color color_;
};

}  // namespace nuvo

#pragma once
// An image control: a sprite (a rectangle of a texture), tinted by its colour; white when it has none.
// Simple images stretch the sprite over the rectangle; sliced images keep the sprite's borders at
// their size and stretch only the middle. The override sprite, when set, is shown instead.

#include "engine/ui/graphic.h"

namespace nuvo {

class Sprite;

enum class ImageType { Simple, Sliced };

class Image : public Graphic {
 public:
  // Anything but a Sprite draws as no sprite.
  Object* Sprite() const { return sprite_.Get(); }
  void SetSprite(Object* sprite) { sprite_ = sprite; }
  Object* OverrideSprite() const { return override_.Get(); }
  void SetOverrideSprite(Object* sprite) { override_ = sprite; }
  ImageType Type() const { return type_; }
  void SetType(ImageType type) { type_ = type; }

  // The sprite drawn: the override when set, else the sprite; null when neither is a live Sprite.
  const nuvo::Sprite* ActiveSprite() const;

 protected:
  void PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) override;
  void MainTexture(DrawState& state) const override;

 private:
  Ref<Object> sprite_;
  Ref<Object> override_;
  ImageType type_ = ImageType::Simple;
};

}  // namespace nuvo

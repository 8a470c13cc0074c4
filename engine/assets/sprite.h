#pragma once
// A sprite: a rectangle of a texture (a piece of a sliced image, or the whole image).

#include <string>

#include "engine/assets/rect.h"
#include "engine/assets/texture2d.h"
#include "engine/assets/asset_type.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace nuvo {

// Border widths in pixels that a sliced image keeps unstretched.
struct SpriteBorder {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool operator==(const SpriteBorder&) const = default;
};

class Sprite : public Object {
 public:
  static constexpr AssetType kAssetType = AssetType::Sprite;

  // The texture is not owned: it belongs to the bundle or resource cache that made both.
  Sprite(std::string name, Texture2D* texture, const Rect& rect, float pivotX = 0.5f, float pivotY = 0.5f)
      : Object(std::move(name)), texture_(texture), rect_(rect), pivotX_(pivotX), pivotY_(pivotY) {}

  // The texture, or null once it was unloaded.
  Texture2D* Texture() const { return texture_.Get(); }
  // The rectangle inside the texture, in pixels from the texture's top-left corner.
  const Rect& GetRect() const { return rect_; }
  // Pivot as a fraction of the rectangle (0.5, 0.5 is its centre).
  float PivotX() const { return pivotX_; }
  float PivotY() const { return pivotY_; }
  const SpriteBorder& Border() const { return border_; }
  void SetBorder(const SpriteBorder& border) { border_ = border; }

 private:
  Ref<Texture2D> texture_;
  Rect rect_;
  float pivotX_;
  float pivotY_;
  SpriteBorder border_;
};

}  // namespace nuvo

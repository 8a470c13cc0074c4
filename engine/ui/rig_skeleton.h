#pragma once
// A skeleton drawn as one mesh: a tree of bones, each placed by a local offset and rotation from its
// parent (the root from the pivot of the skeleton's rectangle), each drawing its sprite at its size
// around the sprite's pivot (a bone without a sprite: a quad of the whole texture, centred; plain in
// the skeleton's colour when no bone has a sprite). ScaleX and ScaleY mirror the
// whole skeleton about that pivot when negative (a flip track sets their signs). Every bone's sprite
// should come from one texture: the mesh is drawn with the first sprite's.

#include <string>
#include <vector>

#include "engine/core/math/vector2.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace nuvo {

class Sprite;

struct RigBone {
  std::string name;
  int parent = -1;        // the index of an earlier bone; -1 the root
  Vector2 offset;         // from the parent's origin, in canvas units, in the parent's rotated frame
  float rotation = 0;     // degrees, counter-clockwise, added to the parent's
  Ref<Object> sprite;     // a Sprite, or none
  Vector2 size{10, 10};   // the drawn size in canvas units
};

class RigSkeleton : public Graphic {
 public:
  std::vector<RigBone> bones;

  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }
  void SetScaleX(float scale) { scaleX_ = scale; }
  void SetScaleY(float scale) { scaleY_ = scale; }

 protected:
  void PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) override;
  void MainTexture(DrawState& state) const override;

 private:
  const Sprite* FirstSprite() const;

  float scaleX_ = 1;
  float scaleY_ = 1;
};

}  // namespace nuvo

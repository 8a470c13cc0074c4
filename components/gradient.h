#pragma once
// A vertical gradient over a graphic's mesh: every rebuilt mesh is recoloured from bottomColor at its
// lowest vertex, through the middle colour (halfway between the two) at `center`, to topColor at its
// highest. The graphic's own colour is replaced; positions and texture coordinates stay.

#include "engine/ui/base_mesh_effect.h"
#include "engine/core/math/color32.h"

class Gradient : public nuvo::BaseMeshEffect {
 public:
  nuvo::Color32 topColor{255, 255, 255, 255};
  nuvo::Color32 bottomColor{0, 0, 0, 255};
  float center = 0.5f;

  void ModifyMesh(nuvo::UIMesh& mesh) override;

 private:
  // The colour at height `time` (0 the bottom, 1 the top).
  nuvo::Color32 CenterColor(nuvo::Color32 bc, nuvo::Color32 tc, float time) const;
};

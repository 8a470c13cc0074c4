#pragma once
// A mesh effect: a component that rewrites the mesh of the graphic on its object each time the
// graphic rebuilds it (a gradient). Effects run in component order; a disabled effect is skipped.

#include "engine/core/behaviour.h"
#include "engine/render/ui_mesh.h"

namespace nuvo {

class BaseMeshEffect : public Behaviour {
 public:
  // The graphic's vertices: positions in target pixels, y up.
  virtual void ModifyMesh(UIMesh& mesh) = 0;
};

}  // namespace nuvo

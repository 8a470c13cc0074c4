/*
 * Rebuilds a control's mesh on each call and gathers its draw state; subclasses supply the shape
 * and texture.
 */
#include "engine/ui/graphic.h"

#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/ui/base_mesh_effect.h"

namespace nuvo {

void Graphic::BuildMesh(UIMesh& mesh, const Rect& rect, float scale) {
  mesh.Clear();
  PopulateMesh(mesh, rect, scale);
  if (GameObject* object = GetGameObject()) {
    // Effects run in component order, each working on what the previous one left.
    for (const auto& component : object->Components()) {
      auto* effect = dynamic_cast<BaseMeshEffect*>(component.get());
      if (effect != nullptr && effect->IsActiveAndEnabled()) effect->ModifyMesh(mesh);
    }
  }
}

DrawState Graphic::GetDrawState() const {
  DrawState state;
  state.material = material_.Get();
  // Runs after the material is set, so an override can still replace it.
  MainTexture(state);
  return state;
}

Color32 Graphic::VertexColor() const {
  return Color32::From(Color{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a});
}

}  // namespace nuvo

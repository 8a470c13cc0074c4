/*
 * Walks from an object up through its parents and refuses input at the first active, enabled group
 * that has `interactable` off.
 */
#include "engine/ui/canvas_group.h"

#include "engine/core/game_object.h"

namespace nuvo {

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
  for (const GameObject* o = &object; o != nullptr; o = o->Parent())
    for (const auto& c : o->Components())
      if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
          group != nullptr && group->IsActiveAndEnabled() && !group->interactable)
        return false;
  return true;
}

}  // namespace nuvo

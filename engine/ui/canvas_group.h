#pragma once
// Settings for a whole subtree of controls: an alpha that multiplies every graphic below (groups
// inside groups multiply), whether its controls take input, and whether they block the pointer.

#include "engine/core/behaviour.h"

namespace nuvo {

class GameObject;

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  // False when an active, enabled group on the object or an ancestor turns input off (controls such
  // as a button then neither click nor show a press).
  static bool AllowsInteraction(const GameObject& object);
};

}  // namespace nuvo

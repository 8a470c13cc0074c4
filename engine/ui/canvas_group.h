#pragma once
// Settings for a whole subtree of controls: an alpha that multiplies every graphic below (groups
// inside groups multiply), whether its controls take input, and whether they block the pointer.

#include "engine/core/behaviour.h"

namespace nuvo {

class CanvasGroup : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

}  // namespace nuvo

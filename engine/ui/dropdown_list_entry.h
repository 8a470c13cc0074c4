#pragma once
// One clickable part of an open dropdown's list: an option (its index) or the blocker that covers
// the rest of the canvas (index -1), which closes the list when clicked.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_handlers.h"

namespace nuvo {

class Dropdown;

class DropdownListEntry : public Behaviour, public IPointerClickHandler {
 public:
  Ref<Dropdown> owner;
  int index = -1;

  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace nuvo

/*
 * Passes a click on to the owning dropdown while that exists.
 */
#include "engine/ui/dropdown_list_entry.h"

#include "engine/ui/dropdown.h"

namespace nuvo {

void DropdownListEntry::OnPointerClick(PointerEventData&) {
  if (Dropdown* dropdown = owner.Get()) dropdown->Pick(index);
}

}  // namespace nuvo

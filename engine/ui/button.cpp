#include "engine/ui/button.h"

namespace nuvo {

bool Button::Click() {
  if (!interactable_ || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace nuvo

#pragma once
// A button: a click event that listeners can be added to and all removed from.

#include "engine/core/behaviour.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

class Button : public Behaviour {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // A click as a user's press gives it: ignored while the button is inactive or not interactable.
  // True when the click was delivered.
  bool Click();

  UIEvent<> onClick;

 private:
  bool interactable_ = true;
};

}  // namespace nuvo

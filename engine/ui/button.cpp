/*
 * Turns pointer events into clicks and a tint. The handlers record whether the button is pressed
 * or hovered, and ApplyTint picks the colour from those flags and IsInteractable. The tint is not
 * recomputed each frame, so code that changes a flag must call ApplyTint afterwards.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event_data.h"

namespace nuvo {

void Button::SetInteractable(bool interactable) {
  interactable_ = interactable;
  ApplyTint();
}

bool Button::IsInteractable() const {
  const GameObject* object = GetGameObject();
  // Without an object there are no groups to ask, and the button's own flag decides.
  return interactable_ && (object == nullptr || CanvasGroup::AllowsInteraction(*object));
}

bool Button::Click() {
  if (!IsInteractable() || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

Graphic* Button::TargetGraphic() const {
  if (Graphic* g = target_.Get()) return g;
  return GetGameObject() != nullptr ? GetGameObject()->GetComponent<Graphic>() : nullptr;
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button == PointerEventData::InputButton::Left) Click();
}

void Button::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
  // Cleared for whichever pointer button is released, unlike the press, which only the left one
  // sets.
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyTint();
}

void Button::OnDisable() {
  // Both flags are dropped so that a button disabled while held or hovered does not look so when
  // enabled again.
  pressed_ = false;
  hovered_ = false;
  ApplyTint();
}

void Button::ApplyTint() {
  Graphic* graphic = TargetGraphic();
  if (graphic == nullptr) return;
  // The order sets the priority: disabled wins over pressed, and pressed over hovered.
  graphic->SetTint(!IsInteractable() ? colors.disabledColor
                   : pressed_     ? colors.pressedColor
                   : hovered_     ? colors.highlightedColor
                                  : colors.normalColor);
}

}  // namespace nuvo

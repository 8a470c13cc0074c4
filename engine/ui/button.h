#pragma once
// A button: a click event that listeners can be added to and all removed from. A pointer press and
// release on it clicks it; its target graphic (the graphic on its own object unless set) is tinted
// by its state: normal, highlighted (pointer over it), pressed, disabled.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/math/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Button : public Behaviour,
               public IPointerClickHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Its own flag and every canvas group above it allow input.
  bool IsInteractable() const;
  // A click as a user's press gives it: ignored while the button is inactive or not interactable
  // (itself or by a canvas group above it).
  // True when the click was delivered.
  bool Click();

  Graphic* TargetGraphic() const;
  void SetTargetGraphic(Graphic* graphic) { target_ = graphic; }
  ColorBlock colors;

  void OnPointerClick(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

  void Awake() override { ApplyTint(); }
  void OnDisable() override;

  UIEvent<> onClick;

 private:
  void ApplyTint();

  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  Ref<Graphic> target_;
};

}  // namespace nuvo

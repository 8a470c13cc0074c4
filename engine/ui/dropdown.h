#pragma once
// A dropdown: a list of options (a text and an optional sprite each) of which one is chosen. Its
// caption (the first Text on its object or below, unless set) shows the chosen option. A click
// opens the list under it, drawn over the canvas; choosing an option sets the value, fires
// onValueChanged and closes the list, and a click anywhere outside the options closes it too.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "engine/ui/pointer_handlers.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

class Dropdown : public Behaviour, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    Ref<Object> image;  // a sprite, or empty
  };

  std::vector<OptionData> options;
  UIEvent<int> onValueChanged;

  // The chosen option's index (0 when there are no options).
  int Value() const { return value_; }
  // Chooses an option (clamped to the list); fires onValueChanged when the value changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // Shows the chosen option's text in the caption (after `options` changed by hand).
  void RefreshShownValue();

  Text* CaptionText() const;
  void SetCaptionText(Text* caption) { caption_ = Ref<Text>(caption); }

  // Opens the list (nothing when there are no options or input is off), or closes it.
  void Show();
  void Hide();
  bool IsExpanded() const;

  void OnPointerClick(PointerEventData& eventData) override;
  void OnDisable() override { Hide(); }
  void OnDestroy() override { Hide(); }

  // Called by the list's entries: an option was picked (-1: the click was outside the options).
  void Pick(int index);

 private:
  int Clamp(int value) const;

  int value_ = 0;
  Ref<Text> caption_;
  Ref<GameObject> list_;
};

}  // namespace nuvo

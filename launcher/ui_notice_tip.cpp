/*
 * Fills, shows and hides the notice dialog on the component's own game object. Each Show method
 * starts with ResetView, which activates the object, binds the controls if that has not happened
 * yet, hides the button slots and drops their listeners. Only then does it turn on the slots it
 * needs, set the captions and attach the callbacks; a reset after these steps would undo them.
 * Controls the scene lacks stay null, and the helpers skip them.
 */
#include "launcher/ui_notice_tip.h"

#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace {

// The component T on the descendant at `path`; logs what is missing so a broken scene is easy to fix.
template <class T>
T* FindControl(nuvo::GameObject& dialog, std::string_view path, std::string_view kind) {
  nuvo::GameObject* child = dialog.FindDescendant(path);
  T* control = child != nullptr ? child->GetComponent<T>() : nullptr;
  // A missing object and a missing component end the same way: one log line and a null result.
  if (control == nullptr)
    nuvo::Log::Error("UINoticeTip on '" + dialog.Path() + "': no " + std::string(kind) + " at \"" +
                     std::string(path) + "\"; the dialog's scene must provide it");
  return control;
}

}  // namespace

void UINoticeTip::Awake() { BindControls(); }

void UINoticeTip::BindControls() {
  nuvo::GameObject* dialog = GetGameObject();
  // Without a game object the flag stays false, so a later call can still bind.
  if (bound_ || dialog == nullptr) return;
  // Set before the lookups, so a missing control is logged once and not searched for again on
  // later shows.
  bound_ = true;
  txtTitle = FindControl<nuvo::Text>(*dialog, "BgRoot/BgParent/WinTitle", "text label");
  txtNotice = FindControl<nuvo::Text>(*dialog, "ContentRoot/NoticeInfo", "text label");
  txtOneBtnDesc = FindControl<nuvo::Text>(*dialog, "ContentRoot/ButtonOne/Button/text", "text label");
  txtTwoBtnDesc = FindControl<nuvo::Text>(*dialog, "ContentRoot/ButtonTwo/Button/text", "text label");
  txtThreeBtnDesc = FindControl<nuvo::Text>(*dialog, "ContentRoot/ButtonThree/Button/text", "text label");
  btnOne = FindControl<nuvo::Button>(*dialog, "ContentRoot/ButtonOne/Button", "button");
  btnTwo = FindControl<nuvo::Button>(*dialog, "ContentRoot/ButtonTwo/Button", "button");
  btnThree = FindControl<nuvo::Button>(*dialog, "ContentRoot/ButtonThree/Button", "button");
}

void UINoticeTip::ResetView(bool isShow) {
  nuvo::GameObject* dialog = GetGameObject();
  if (dialog == nullptr) return;
  dialog->SetActive(isShow);
  // Hiding leaves captions, slots and listeners as they are; the next show clears the slots and
  // listeners.
  if (!isShow) return;
  // Activation normally awakes the component and binds the controls; a dialog under an inactive
  // parent is not awoken yet, so bind here too.
  BindControls();
  // Clears what an earlier tip left behind: after a three-button tip, a one-button tip would
  // otherwise still show slots one and three with their old callbacks.
  for (nuvo::Button* btn : {btnOne.Get(), btnTwo.Get(), btnThree.Get()}) {
    SetSlotActive(btn, false);
    if (btn != nullptr) btn->onClick.RemoveAllListeners();
  }
}

void UINoticeTip::BindCallback(nuvo::Button* btn, Callback callback) {
  if (btn == nullptr) return;
  // Keeps the button at one listener, so a press runs one callback however often the button is
  // bound.
  btn->onClick.RemoveAllListeners();
  nuvo::Ref<UINoticeTip> self(this);
  btn->onClick.AddListener([self, callback = std::move(callback)] {
    if (callback) callback();
    // The callback may have destroyed the dialog's scene.
    if (self) self->ResetView(false);
  });
}

void UINoticeTip::SetTipContent(std::string title, std::string content) {
  SetCaption(txtTitle.Get(), std::move(title));
  SetCaption(txtNotice.Get(), std::move(content));
}

void UINoticeTip::SetSlotActive(nuvo::Button* btn, bool active) {
  if (btn == nullptr || btn->GetGameObject() == nullptr) return;
  // For "ContentRoot/ButtonOne/Button" the slot is "ButtonOne"; switching the parent hides the
  // button and its caption together.
  if (nuvo::GameObject* slot = btn->GetGameObject()->Parent()) slot->SetActive(active);
}

void UINoticeTip::SetCaption(nuvo::Text* label, std::string text) {
  if (label != nullptr) label->SetText(std::move(text));
}

void UINoticeTip::ShowOneBtnTip(std::string title, std::string content, std::string btnText, Callback callback) {
  ResetView(true);
  SetSlotActive(btnTwo.Get(), true);
  SetTipContent(std::move(title), std::move(content));
  // Captions of the other two buttons may still hold an earlier tip's text, which is not seen
  // while their slots are off.
  SetCaption(txtTwoBtnDesc.Get(), std::move(btnText));
  BindCallback(btnTwo.Get(), std::move(callback));
}

void UINoticeTip::ShowTwoBtnTip(std::string title, std::string content, std::string btnText1, std::string btnText2,
                                Callback callback1, Callback callback2) {
  ResetView(true);
  SetSlotActive(btnOne.Get(), true);
  SetSlotActive(btnThree.Get(), true);
  SetTipContent(std::move(title), std::move(content));
  SetCaption(txtOneBtnDesc.Get(), std::move(btnText1));
  SetCaption(txtThreeBtnDesc.Get(), std::move(btnText2));
  BindCallback(btnOne.Get(), std::move(callback1));
  BindCallback(btnThree.Get(), std::move(callback2));
}

void UINoticeTip::ShowThreeBtnTip(std::string title, std::string content, std::string btnText1, std::string btnText2,
                                  std::string btnText3, Callback callback1, Callback callback2, Callback callback3) {
  ResetView(true);
  SetSlotActive(btnOne.Get(), true);
  SetSlotActive(btnTwo.Get(), true);
  SetSlotActive(btnThree.Get(), true);
  SetTipContent(std::move(title), std::move(content));
  SetCaption(txtOneBtnDesc.Get(), std::move(btnText1));
  SetCaption(txtTwoBtnDesc.Get(), std::move(btnText2));
  SetCaption(txtThreeBtnDesc.Get(), std::move(btnText3));
  BindCallback(btnOne.Get(), std::move(callback1));
  BindCallback(btnTwo.Get(), std::move(callback2));
  BindCallback(btnThree.Get(), std::move(callback3));
}

void UINoticeTip::HideTip() {
  // Only deactivates the object: no callback runs, and the bound controls are kept for the next
  // show.
  if (nuvo::GameObject* dialog = GetGameObject()) dialog->SetActive(false);
}

#pragma once
// The notice dialog of the patch screen: a title, a message and one, two or three buttons, each
// running its callback and then closing the dialog.

#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

class UINoticeTip : public nuvo::Behaviour {
 public:
  // A button's action; may be empty.
  using Callback = std::function<void()>;

  // Button two only.
  void ShowOneBtnTip(std::string title, std::string content, std::string btnText, Callback callback);
  // Buttons one (btnText1, callback1) and three (btnText2, callback2).
  void ShowTwoBtnTip(std::string title, std::string content, std::string btnText1, std::string btnText2,
                     Callback callback1, Callback callback2);
  // Buttons one, two and three, in that order.
  void ShowThreeBtnTip(std::string title, std::string content, std::string btnText1, std::string btnText2,
                       std::string btnText3, Callback callback1, Callback callback2, Callback callback3);
  void HideTip();

  void Awake() override;

 private:
  // Looks the eight controls up by their child paths; runs once.
  void BindControls();
  void ResetView(bool isShow);
  void BindCallback(nuvo::Button* btn, Callback callback);
  void SetTipContent(std::string title, std::string content);
  // Shows or hides a button's slot, its parent object.
  static void SetSlotActive(nuvo::Button* btn, bool active);
  static void SetCaption(nuvo::Text* label, std::string text);

  nuvo::Ref<nuvo::Text> txtNotice;
  nuvo::Ref<nuvo::Text> txtTitle;
  nuvo::Ref<nuvo::Text> txtOneBtnDesc;
  nuvo::Ref<nuvo::Text> txtTwoBtnDesc;
  nuvo::Ref<nuvo::Text> txtThreeBtnDesc;
  nuvo::Ref<nuvo::Button> btnOne;
  nuvo::Ref<nuvo::Button> btnTwo;
  nuvo::Ref<nuvo::Button> btnThree;
  bool bound_ = false;
};

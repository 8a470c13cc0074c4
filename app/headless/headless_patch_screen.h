#pragma once
// Shows the launcher's patch screen in a terminal: the description label, the progress bar drawn in
// text with the percentage label, and every notice dialog when it is shown; answers the dialog at a
// prompt or by an answer policy, clicking its button so the launcher's own listeners run.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless/answer_policy.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace holdfasts {

class HeadlessPatchScreen {
 public:
  // Characters of the text progress bar.
  static constexpr int kBarWidth = 20;

  // Dialogs are answered by `policy`.
  HeadlessPatchScreen(std::ostream& out, AnswerPolicy policy);
  // Dialogs are answered by a person: the prompt goes to `out`, the choice is read from `in`.
  HeadlessPatchScreen(std::ostream& out, std::istream& in);
  ~HeadlessPatchScreen();
  HeadlessPatchScreen(const HeadlessPatchScreen&) = delete;
  HeadlessPatchScreen& operator=(const HeadlessPatchScreen&) = delete;

  // For the runner: prompts on standard input when it is a terminal and no policy was given,
  // otherwise answers by `policy` (取消 when none was given). Writes to `out`.
  static std::unique_ptr<HeadlessPatchScreen> ForStandardInput(std::ostream& out,
                                                               std::optional<AnswerPolicy> policy);

  // Polls once per frame, at the end of the frame, until Detach or destruction.
  void Attach();
  void Detach();
  // One poll: finds the patch screen in the scene "Launch" when a scene was loaded, prints what
  // changed since the last poll and answers a dialog that has just been shown.
  void Tick();

 private:
  struct ShownButton {
    nuvo::Button* button;
    std::string caption;
  };

  void Bind();
  void ShowDescription();
  void ShowProgress();
  void ShowDialog();
  std::string DialogSignature() const;
  std::vector<ShownButton> ShownButtons() const;
  // Index of the button to press, from the policy or the prompt.
  std::size_t ChooseByPolicy(const std::vector<ShownButton>& buttons);
  std::size_t ChooseAtPrompt(const std::vector<ShownButton>& buttons);
  std::string ProgressLine() const;

  std::ostream& out_;
  std::istream* in_ = nullptr;  // set: answer at a prompt
  AnswerPolicy policy_;
  int oksGiven_ = 0;

  int hookId_ = 0;
  int sceneListener_ = 0;
  bool rescan_ = true;

  nuvo::Ref<nuvo::GameObject> host_;  // the object carrying the launcher
  nuvo::Ref<nuvo::Slider> bar_;
  nuvo::Ref<nuvo::Text> percent_;
  nuvo::Ref<nuvo::Text> desc_;
  nuvo::Ref<nuvo::GameObject> dialog_;

  std::optional<std::string> lastDesc_;
  std::optional<std::string> lastProgress_;
  std::optional<unsigned> lastPercentRevision_;
  std::optional<float> lastBarValue_;
  std::string lastDialog_;  // signature of the show already printed; empty while hidden
};

}  // namespace holdfasts

#pragma once
// Shows the launcher's patch screen in a terminal: the description, the progress bar drawn in text
// with the percentage, and every notice dialog when it is shown; answers the dialog at a prompt or by
// an answer policy, pressing its button on the patch screen so the launcher hears of it as of a tap.
// It reads the patch screen model the launcher writes (launcher/patch_screen.h), never the scene.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless/answer_policy.h"
#include "launcher/patch_screen.h"

namespace holdfasts {

class HeadlessPatchScreen {
 public:
  // Characters of the text progress bar.
  static constexpr int kBarWidth = 20;

  // Dialogs are answered by `policy`.
  HeadlessPatchScreen(PatchScreen& screen, std::ostream& out, AnswerPolicy policy);
  // Dialogs are answered by a person: the prompt goes to `out`, the choice is read from `in`.
  HeadlessPatchScreen(PatchScreen& screen, std::ostream& out, std::istream& in);
  ~HeadlessPatchScreen();
  HeadlessPatchScreen(const HeadlessPatchScreen&) = delete;
  HeadlessPatchScreen& operator=(const HeadlessPatchScreen&) = delete;

  // For the runner: prompts on standard input when it is a terminal and no policy was given,
  // otherwise answers by `policy` (取消 when none was given). Writes to `out`.
  static std::unique_ptr<HeadlessPatchScreen> ForStandardInput(PatchScreen& screen, std::ostream& out,
                                                               std::optional<AnswerPolicy> policy);

  // On a terminal the progress bar is redrawn in place on its line; elsewhere (a log file, a pipe)
  // each change is a line of its own. Off unless set.
  void SetRedrawInPlace(bool inPlace) { inPlace_ = inPlace; }

  // Shows the screen once per frame, at the end of the frame, until Detach or destruction. A phase
  // that begins and ends within one frame still has its description printed, in order.
  void Attach();
  void Detach();
  // Prints what changed since the last look and answers a dialog that has just been shown.
  void Tick();

 private:
  void Observe(PatchScreen::Change change);
  void ShowDescription();
  void ShowProgress();
  void ShowDialog();
  // Index of the button to press, from the policy or the prompt.
  std::size_t ChooseByPolicy(const DialogText& dialog);
  std::size_t ChooseAtPrompt(const DialogText& dialog);
  std::string ProgressLine() const;
  // Ends a bar line that is being redrawn in place, so the next text starts on a line of its own.
  void EndBarLine();

  PatchScreen& screen_;
  std::ostream& out_;
  std::istream* in_ = nullptr;  // set: answer at a prompt
  AnswerPolicy policy_;
  int oksGiven_ = 0;
  int hookId_ = 0;
  bool inPlace_ = false;
  bool barOpen_ = false;  // the cursor stands at the end of a bar line redrawn in place

  // What was printed last, for the launcher that took the screen over last (`starts_`).
  unsigned starts_ = 0;
  std::optional<std::string> lastDesc_;
  // Descriptions set since the last look, in order; an empty entry stands for a new launcher's start
  // (what was printed before no longer counts as shown).
  std::vector<std::optional<std::string>> pendingDescs_;
  int observerId_ = 0;
  std::optional<std::string> lastProgress_;
  unsigned lastDialog_ = 0;  // DialogCount of the show already printed
};

}  // namespace holdfasts

#include "app/headless/headless_patch_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <ostream>
#include <utility>

#include "engine/core/frame_hooks.h"

namespace holdfasts {
namespace {

constexpr std::string_view kOk = "确定";
constexpr std::string_view kCancel = "取消";

std::string Trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

HeadlessPatchScreen::HeadlessPatchScreen(PatchScreen& screen, std::ostream& out, AnswerPolicy policy)
    : screen_(screen), out_(out), policy_(policy) {
  observerId_ = screen_.AddObserver([this](PatchScreen::Change change) { Observe(change); });
}

HeadlessPatchScreen::HeadlessPatchScreen(PatchScreen& screen, std::ostream& out, std::istream& in)
    : HeadlessPatchScreen(screen, out, AnswerPolicy{}) {
  in_ = &in;
}

HeadlessPatchScreen::~HeadlessPatchScreen() {
  Detach();
  screen_.RemoveObserver(observerId_);
}

void HeadlessPatchScreen::Observe(PatchScreen::Change change) {
  // The screen is looked at once a frame, but a phase may be over before the frame ends (a patch list
  // compared at once): its description is kept until it is printed.
  if (change == PatchScreen::Change::Begun) {
    pendingDescs_.emplace_back(std::nullopt);
    pendingDescs_.emplace_back(screen_.Description());
  } else if (change == PatchScreen::Change::Description) {
    pendingDescs_.emplace_back(screen_.Description());
  }
}

std::unique_ptr<HeadlessPatchScreen> HeadlessPatchScreen::ForStandardInput(PatchScreen& screen, std::ostream& out,
                                                                           std::optional<AnswerPolicy> policy) {
  std::unique_ptr<HeadlessPatchScreen> view =
      !policy && isatty(STDIN_FILENO) == 1 ? std::make_unique<HeadlessPatchScreen>(screen, out, std::cin)
                                           : std::make_unique<HeadlessPatchScreen>(screen, out, policy.value_or(AnswerPolicy{}));
  return view;
}

void HeadlessPatchScreen::Attach() {
  if (hookId_ != 0) return;
  hookId_ = nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [this] { Tick(); });
}

void HeadlessPatchScreen::Detach() {
  EndBarLine();
  if (hookId_ == 0) return;
  nuvo::FrameHooks::Remove(hookId_);
  hookId_ = 0;
}

void HeadlessPatchScreen::Tick() {
  // Nothing to show until a launcher has taken the screen over.
  if (screen_.Starts() == 0) return;
  if (screen_.Starts() != starts_) {
    // A new start-up: its first screen is printed whole.
    starts_ = screen_.Starts();
    lastDesc_.reset();
    lastProgress_.reset();
    lastDialog_ = 0;  // a dialog shown now was shown by this start-up
  }
  ShowDescription();
  ShowProgress();
  ShowDialog();
}

void HeadlessPatchScreen::ShowDescription() {
  std::vector<std::optional<std::string>> texts = std::exchange(pendingDescs_, {});
  if (texts.empty()) texts.emplace_back(screen_.Description());
  for (const std::optional<std::string>& text : texts) {
    if (!text) {
      lastDesc_.reset();
      continue;
    }
    if (lastDesc_ && *lastDesc_ == *text) continue;
    lastDesc_ = *text;
    EndBarLine();
    out_ << *text << '\n' << std::flush;
  }
}

std::string HeadlessPatchScreen::ProgressLine() const {
  const int filled = std::clamp(static_cast<int>(std::floor(screen_.Progress() * kBarWidth)), 0, kBarWidth);
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " + screen_.Percent();
}

void HeadlessPatchScreen::ShowProgress() {
  // The launcher rewrites the progress every frame while downloading: print only a change.
  std::string line = ProgressLine();
  if (lastProgress_ && *lastProgress_ == line) return;
  if (inPlace_) {
    // Back to the line's start, the new bar, and the rest of the old line cleared.
    out_ << '\r' << line << "\x1b[K" << std::flush;
    barOpen_ = true;
  } else {
    out_ << line << '\n' << std::flush;
  }
  lastProgress_ = std::move(line);
}

void HeadlessPatchScreen::EndBarLine() {
  if (!barOpen_) return;
  out_ << '\n' << std::flush;
  barOpen_ = false;
}

void HeadlessPatchScreen::ShowDialog() {
  const std::optional<PatchScreen::Dialog>& dialog = screen_.ShownDialog();
  if (!dialog || screen_.DialogCount() == lastDialog_) return;
  lastDialog_ = screen_.DialogCount();
  EndBarLine();

  const DialogText& text = dialog->text;
  out_ << "== " << text.title << " ==\n" << text.message << '\n';
  if (text.buttons.empty()) {
    out_ << "(the dialog shows no button to press)\n" << std::flush;
    return;
  }
  out_ << "buttons:";
  for (std::size_t i = 0; i < text.buttons.size(); ++i) out_ << "  [" << i + 1 << "] " << text.buttons[i].caption;
  out_ << '\n' << std::flush;
  if (in_ == nullptr && policy_.kind == AnswerPolicy::Kind::Pointer) {
    out_ << "answer: by pointer\n" << std::flush;
    return;
  }

  const std::size_t choice = in_ != nullptr ? ChooseAtPrompt(text) : ChooseByPolicy(text);
  out_ << "answer: " << text.buttons[choice].caption << '\n' << std::flush;
  // A press as a user's tap: the launcher hears of it and the dialog closes.
  if (!screen_.Press(choice)) out_ << "(the dialog did not take the press)\n" << std::flush;
}

std::size_t HeadlessPatchScreen::ChooseByPolicy(const DialogText& dialog) {
  const auto& buttons = dialog.buttons;
  if (buttons.size() == 1) return 0;
  const bool wantOk = policy_.kind == AnswerPolicy::Kind::Ok ||
                      (policy_.kind == AnswerPolicy::Kind::OkThenCancel && oksGiven_ < policy_.okCount);
  if (wantOk) ++oksGiven_;
  const std::string_view wanted = wantOk ? kOk : kCancel;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].caption == wanted) return i;
  // No caption matches: 取消 sits first and 确定 last in the launcher's dialogs.
  out_ << "(no button reads " << wanted << "; pressing the " << (wantOk ? "last" : "first") << " one)\n";
  return wantOk ? buttons.size() - 1 : 0;
}

std::size_t HeadlessPatchScreen::ChooseAtPrompt(const DialogText& dialog) {
  const auto& buttons = dialog.buttons;
  for (;;) {
    if (buttons.size() == 1)
      out_ << "press 1, Enter or type the button's caption: " << std::flush;
    else
      out_ << "press 1-" << buttons.size() << " or type a button's caption: " << std::flush;
    std::string line;
    if (!std::getline(*in_, line)) {
      // Nobody can answer any more: leave as 取消 would.
      out_ << '\n';
      for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].caption == kCancel) return i;
      return 0;
    }
    line = Trim(std::move(line));
    if (line.empty() && buttons.size() == 1) return 0;
    if (line.size() == 1 && line[0] >= '1' && static_cast<std::size_t>(line[0] - '0') <= buttons.size())
      return static_cast<std::size_t>(line[0] - '1');
    if (line == "ok") line = kOk;
    if (line == "cancel") line = kCancel;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].caption == line) return i;
    out_ << "no such button\n";
  }
}

}  // namespace holdfasts

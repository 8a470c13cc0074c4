#include "app/headless/headless_patch_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <ostream>

#include "engine/core/frame_hooks.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

namespace holdfasts {
namespace {

// The scene the launcher runs in, and its patch-screen children.
constexpr const char* kLaunchScene = "Launch";
constexpr const char* kBarName = "LoadingBar";
constexpr const char* kPercentName = "LoadingPercent";
constexpr const char* kDescName = "LoadingDesc";
constexpr const char* kDialogName = "UINoticeTip";

// The dialog's controls, by their paths below its object.
constexpr const char* kTitlePath = "BgRoot/BgParent/WinTitle";
constexpr const char* kMessagePath = "ContentRoot/NoticeInfo";
constexpr const char* kSlotPaths[] = {"ContentRoot/ButtonOne", "ContentRoot/ButtonTwo", "ContentRoot/ButtonThree"};

constexpr const char* kOk = "确定";
constexpr const char* kCancel = "取消";

template <class T>
T* ComponentAt(const nuvo::GameObject* from, std::string_view path) {
  nuvo::GameObject* object = from != nullptr ? from->FindDescendant(path) : nullptr;
  return object != nullptr ? object->GetComponent<T>() : nullptr;
}

std::string TextAt(const nuvo::GameObject* from, std::string_view path) {
  const nuvo::Text* text = ComponentAt<nuvo::Text>(from, path);
  return text != nullptr ? text->GetText() : std::string();
}

std::string Trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

bool HasPatchScreenChild(const nuvo::GameObject& object) {
  for (const char* name : {kBarName, kPercentName, kDescName, kDialogName})
    if (object.FindChild(name) != nullptr) return true;
  return false;
}

}  // namespace

HeadlessPatchScreen::HeadlessPatchScreen(std::ostream& out, AnswerPolicy policy) : out_(out), policy_(policy) {
  sceneListener_ = nuvo::SceneManager::Get().AddSceneLoadedListener([this](const std::string&) { rescan_ = true; });
}

HeadlessPatchScreen::HeadlessPatchScreen(std::ostream& out, std::istream& in) : HeadlessPatchScreen(out, AnswerPolicy{}) {
  in_ = &in;
}

HeadlessPatchScreen::~HeadlessPatchScreen() {
  Detach();
  nuvo::SceneManager::Get().RemoveSceneLoadedListener(sceneListener_);
}

std::unique_ptr<HeadlessPatchScreen> HeadlessPatchScreen::ForStandardInput(std::ostream& out,
                                                                           std::optional<AnswerPolicy> policy) {
  if (!policy && isatty(STDIN_FILENO) == 1) return std::make_unique<HeadlessPatchScreen>(out, std::cin);
  return std::make_unique<HeadlessPatchScreen>(out, policy.value_or(AnswerPolicy{}));
}

void HeadlessPatchScreen::Attach() {
  if (hookId_ != 0) return;
  hookId_ = nuvo::FrameHooks::Add(nuvo::FramePhase::EndOfFrame, [this] { Tick(); });
}

void HeadlessPatchScreen::Detach() {
  if (hookId_ == 0) return;
  nuvo::FrameHooks::Remove(hookId_);
  hookId_ = 0;
}

void HeadlessPatchScreen::Tick() {
  if (rescan_) {
    rescan_ = false;
    Bind();
  }
  if (!host_) return;
  ShowDescription();
  ShowProgress();
  ShowDialog();
}

void HeadlessPatchScreen::Bind() {
  host_.Reset();
  bar_.Reset();
  percent_.Reset();
  desc_.Reset();
  dialog_.Reset();
  lastDesc_.reset();
  lastProgress_.reset();
  lastPercentRevision_.reset();
  lastBarValue_.reset();
  lastDialog_.clear();

  // Breadth first: the launcher's object is normally a root or close to one.
  std::deque<nuvo::GameObject*> queue;
  for (nuvo::Scene* scene : nuvo::SceneManager::Get().LoadedScenes())
    if (scene->Name() == kLaunchScene)
      for (std::size_t i = 0; i < scene->RootCount(); ++i) queue.push_back(scene->Root(i));
  while (!queue.empty()) {
    nuvo::GameObject* object = queue.front();
    queue.pop_front();
    if (HasPatchScreenChild(*object)) {
      host_ = object;
      break;
    }
    for (std::size_t i = 0; i < object->ChildCount(); ++i) queue.push_back(object->Child(i));
  }
  if (!host_) return;
  bar_ = ComponentAt<nuvo::Slider>(host_.Get(), kBarName);
  percent_ = ComponentAt<nuvo::Text>(host_.Get(), kPercentName);
  desc_ = ComponentAt<nuvo::Text>(host_.Get(), kDescName);
  dialog_ = host_->FindChild(kDialogName);
}

void HeadlessPatchScreen::ShowDescription() {
  if (!desc_) return;
  const std::string& text = desc_->GetText();
  if (lastDesc_ && *lastDesc_ == text) return;
  lastDesc_ = text;
  out_ << text << '\n' << std::flush;
}

std::string HeadlessPatchScreen::ProgressLine() const {
  std::string line;
  if (bar_) {
    const float range = bar_->MaxValue() - bar_->MinValue();
    const float fraction = range > 0 ? (bar_->Value() - bar_->MinValue()) / range : 0.0f;
    const int filled = std::clamp(static_cast<int>(std::floor(fraction * kBarWidth)), 0, kBarWidth);
    line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
  }
  if (percent_) line += (line.empty() ? "" : " ") + percent_->GetText();
  return line;
}

void HeadlessPatchScreen::ShowProgress() {
  if (!bar_ && !percent_) return;
  // The launcher rewrites the label every frame while downloading: compare cheaply first.
  const std::optional<unsigned> revision = percent_ ? std::optional(percent_->Revision()) : std::nullopt;
  const std::optional<float> value = bar_ ? std::optional(bar_->Value()) : std::nullopt;
  if (lastProgress_ && revision == lastPercentRevision_ && value == lastBarValue_) return;
  lastPercentRevision_ = revision;
  lastBarValue_ = value;
  std::string line = ProgressLine();
  if (lastProgress_ && *lastProgress_ == line) return;
  out_ << line << '\n' << std::flush;
  lastProgress_ = std::move(line);
}

std::vector<HeadlessPatchScreen::ShownButton> HeadlessPatchScreen::ShownButtons() const {
  std::vector<ShownButton> buttons;
  for (const char* slotPath : kSlotPaths) {
    const nuvo::GameObject* slot = dialog_->FindDescendant(slotPath);
    if (slot == nullptr || !slot->ActiveInHierarchy()) continue;
    nuvo::Button* button = ComponentAt<nuvo::Button>(slot, "Button");
    if (button == nullptr) continue;
    buttons.push_back({button, TextAt(slot, "Button/text")});
  }
  return buttons;
}

std::string HeadlessPatchScreen::DialogSignature() const {
  // Every show rewrites the title and the message, so their revisions tell one show from the next.
  std::string signature;
  for (const char* path : {kTitlePath, kMessagePath}) {
    const nuvo::Text* text = ComponentAt<nuvo::Text>(dialog_.Get(), path);
    signature += std::to_string(text != nullptr ? text->Revision() : 0) + ":";
  }
  for (const char* slotPath : kSlotPaths) {
    const nuvo::GameObject* slot = dialog_->FindDescendant(slotPath);
    signature += slot != nullptr && slot->ActiveSelf() ? "1" : "0";
  }
  return signature;
}

void HeadlessPatchScreen::ShowDialog() {
  if (!dialog_ || !dialog_->ActiveInHierarchy()) {
    lastDialog_.clear();
    return;
  }
  std::string signature = DialogSignature();
  if (signature == lastDialog_) return;
  lastDialog_ = std::move(signature);

  out_ << "== " << TextAt(dialog_.Get(), kTitlePath) << " ==\n" << TextAt(dialog_.Get(), kMessagePath) << '\n';
  const std::vector<ShownButton> buttons = ShownButtons();
  if (buttons.empty()) {
    out_ << "(the dialog shows no button to press)\n" << std::flush;
    return;
  }
  out_ << "buttons:";
  for (std::size_t i = 0; i < buttons.size(); ++i) out_ << "  [" << i + 1 << "] " << buttons[i].caption;
  out_ << '\n' << std::flush;

  const std::size_t choice = in_ != nullptr ? ChooseAtPrompt(buttons) : ChooseByPolicy(buttons);
  out_ << "answer: " << buttons[choice].caption << '\n' << std::flush;
  // A click as a user's press: the launcher's own listener runs and closes the dialog.
  if (!buttons[choice].button->Click()) out_ << "(the button did not take the click)\n" << std::flush;
}

std::size_t HeadlessPatchScreen::ChooseByPolicy(const std::vector<ShownButton>& buttons) {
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

std::size_t HeadlessPatchScreen::ChooseAtPrompt(const std::vector<ShownButton>& buttons) {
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

/*
 * Holds the patch screen's state and tells observers of each change. The new values are stored
 * before the notification goes out, so an observer that reads the getters sees the current state.
 * A dialog's press handler waits here from ShowDialog until Press, which runs it at most once.
 */
#include "launcher/patch_screen.h"

#include <utility>
#include <vector>

void PatchScreen::Begin(std::string description, float progress, std::string percent) {
  description_ = std::move(description);
  progress_ = progress;
  percent_ = std::move(percent);
  dialog_.reset();
  onPress_ = nullptr;
  stop_.reset();
  ++starts_;
  Notify(Change::Begun);
}

void PatchScreen::SetDescription(std::string text) {
  description_ = std::move(text);
  Notify(Change::Description);
  // Observers hear Description first, then Progress with the bar already at 0.
  SetProgress(0, "0%");
}

void PatchScreen::SetProgress(float value, std::string percent) {
  progress_ = value;
  percent_ = std::move(percent);
  Notify(Change::Progress);
}

void PatchScreen::ShowDialog(StartupDialog id, DialogText text, PressHandler onPress) {
  dialog_ = Dialog{id, std::move(text)};
  onPress_ = std::move(onPress);
  ++dialogCount_;
  Notify(Change::Dialog);
}

bool PatchScreen::Press(std::size_t index) {
  if (!dialog_ || index >= dialog_->text.buttons.size()) return false;
  // Taken out before the call, so a dialog shown by the handler can store its own handler without
  // it being cleared afterwards.
  PressHandler handler = std::exchange(onPress_, nullptr);
  // If the count is 3 here and the handler shows another dialog, it becomes 4 and the new dialog
  // stays open.
  const unsigned shown = dialogCount_;
  if (handler) handler(index);
  // The action comes first and the dialog closes after it, unless the action showed another.
  if (dialogCount_ == shown) {
    dialog_.reset();
    Notify(Change::Dialog);
  }
  return true;
}

void PatchScreen::SetStop(Stop stop) {
  stop_ = std::move(stop);
  Notify(Change::Stopped);
}

int PatchScreen::AddObserver(Observer observer) {
  const int id = nextObserver_++;
  observers_[id] = std::move(observer);
  return id;
}

void PatchScreen::RemoveObserver(int id) { observers_.erase(id); }

void PatchScreen::Notify(Change change) {
  // A copy: an observer may add or remove observers.
  std::vector<Observer> current;
  current.reserve(observers_.size());
  for (const auto& [id, observer] : observers_) current.push_back(observer);
  for (const Observer& observer : current) observer(change);
}

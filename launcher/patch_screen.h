#pragma once
// The patch screen as data: what the launcher shows (the description, the progress, the notice
// dialog with its buttons) and where the start-up stopped when it did not reach the login scene.
// The launcher writes it; the scene's controls and the terminal view observe it, and a press of a
// dialog button comes back through Press.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "launcher/startup_dialog.h"

class PatchScreen {
 public:
  struct Dialog {
    StartupDialog id;
    DialogText text;
  };

  // Why the start-up ended before the login scene: at a dialog (quit there, or the build is too
  // old), or at a failure without a dialog (a bundle that does not load in the preload).
  struct Stop {
    std::string phase;                   // "VersionCheck", "Preload", ...
    std::optional<StartupDialog> dialog;  // the dialog it ended at, if any
    std::string reason;                  // one line for people
  };

  enum class Change {
    Begun,        // a launcher took the screen over: everything may be new
    Description,
    Progress,
    Dialog,
    Stopped,
  };
  using Observer = std::function<void(Change)>;
  using PressHandler = std::function<void(std::size_t button)>;

  // A launcher takes the screen over, showing what its scene shows before the first phase: the
  // description, the bar's value and the percentage label. No dialog is shown, nothing has stopped.
  void Begin(std::string description, float progress, std::string percent);
  // A new phase: the description, and the progress back at 0 ("0%").
  void SetDescription(std::string text);
  // The bar's value (0..1) and the percentage label's text.
  void SetProgress(float value, std::string percent);
  // Shows the dialog in place of any shown; `onPress` receives the index of the pressed button.
  void ShowDialog(StartupDialog id, DialogText text, PressHandler onPress);
  // Presses button `index` of the shown dialog as a user would: the launcher hears of it, then the
  // dialog closes. False when no dialog is shown or it has no such button.
  bool Press(std::size_t index);
  void SetStop(Stop stop);

  const std::string& Description() const { return description_; }
  float Progress() const { return progress_; }
  const std::string& Percent() const { return percent_; }
  const std::optional<Dialog>& ShownDialog() const { return dialog_; }
  // Counts the launchers that took the screen over.
  unsigned Starts() const { return starts_; }
  // Counts the dialogs shown so far: tells one show from the next when the texts are the same.
  unsigned DialogCount() const { return dialogCount_; }
  const std::optional<Stop>& Stopped() const { return stop_; }

  // Observers hear of every change as it is made, on the main thread.
  int AddObserver(Observer observer);
  void RemoveObserver(int id);

 private:
  void Notify(Change change);

  std::string description_;
  float progress_ = 0;
  std::string percent_;
  std::optional<Dialog> dialog_;
  PressHandler onPress_;
  unsigned starts_ = 0;
  unsigned dialogCount_ = 0;
  std::optional<Stop> stop_;
  std::map<int, Observer> observers_;
  int nextObserver_ = 1;
};

#pragma once
// Tweens: a value driven from a start to an end over a time, eased, optionally after a delay and
// repeated, stepped once per frame by game time (Tweens::Step, after the step routines). A tween
// runs from the moment it is made until it ends, is finished or cancelled; nothing needs to keep it.
//
//   Tween::Float(0, 1, 0.5, [&](float v) { alpha = v; })->Easing(EasingKind::OutQuad).Delay(0.2);
//
// A tween bound to a target object (the UI tweens of UiTweens) is cancelled silently once that
// object is destroyed. A failing setter or WhenDone callback logs one error line; the other tweens
// go on (a failing setter ends its own tween).

#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/tween/easing.h"

namespace nuvo {

enum class RepeatMode {
  Restart,  // each play runs from the start to the end
  Mirror,   // every second play runs back from the end to the start
};

// What the runner steps: a tween or a chain of them.
class TweenBase {
 public:
  virtual ~TweenBase() = default;
  // Advances by `dt` seconds of game time. Returns the time left over once it ended during this
  // step (0 or more), or a negative value while it goes on.
  virtual double Advance(double dt) = 0;
  // Over: ended, finished or cancelled.
  virtual bool Over() const = 0;
  // Ends it now with its end state (values at their ends, calls made, WhenDone run).
  virtual void Finish() = 0;
  // Stops it; with `finish`, as Finish does; otherwise silently where it stands.
  virtual void Cancel(bool finish = false) = 0;

  void Pause() { paused_ = true; }
  void Resume() { paused_ = false; }
  bool Paused() const { return paused_; }
  // Not over and not paused.
  bool Running() const { return !Over() && !paused_; }
  // Run once when it ends or is finished (not when cancelled without finishing).
  void WhenDone(std::function<void()> done) { whenDone_ = std::move(done); }

  // Taken over by a chain: the runner no longer steps it on its own.
  bool InChain() const { return inChain_; }
  void SetInChain() { inChain_ = true; }

 protected:
  // Runs WhenDone once, logging a failure.
  void Done();
  // Logs one error line for a failed callback.
  static void LogFailure(const char* what, const std::string& text);

 private:
  std::function<void()> whenDone_;
  bool paused_ = false;
  bool inChain_ = false;
};

class Tween final : public TweenBase, public std::enable_shared_from_this<Tween> {
 public:
  // Gets the eased progress: 0 at the start, 1 at the end (the back and elastic kinds overshoot).
  using Apply = std::function<void(float eased)>;

  // `setter` gets from + (to - from) * eased.
  static std::shared_ptr<Tween> Float(float from, float to, double seconds, std::function<void(float)> setter);
  // Drives `apply` over `seconds`; cancelled silently once `target` (when given) is destroyed.
  static std::shared_ptr<Tween> Make(double seconds, Apply apply, const Object* target = nullptr);

  Tween& Easing(EasingKind kind);
  Tween& Delay(double seconds);
  // Plays `count` times in all (1, the default, is once; 0 or less: without end).
  Tween& Repeat(int count, RepeatMode mode = RepeatMode::Restart);

  double Advance(double dt) override;
  bool Over() const override { return over_; }
  void Finish() override;
  void Cancel(bool finish = false) override;

  double Seconds() const { return seconds_; }

  // Public for std::make_shared; use Float or Make.
  Tween(double seconds, Apply apply, const Object* target);

 private:
  // Applies the progress 0..1 of the play `play` (mirror plays run backwards).
  bool ApplyAt(double within, long play);
  void End();

  double seconds_;
  Apply apply_;
  std::shared_ptr<LifeToken> target_;  // null when the tween has no target
  EasingKind easing_ = EasingKind::Linear;
  double delay_ = 0;
  int count_ = 1;
  RepeatMode mode_ = RepeatMode::Restart;
  double elapsed_ = 0;
  bool over_ = false;
};

}  // namespace nuvo

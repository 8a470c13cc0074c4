/*
 * Drives a setter over time with delay, easing and repeats. Advance adds the frame's time and
 * finds the current play, ApplyAt eases the progress and calls the setter, and Finish and End
 * close the tween and run its WhenDone callback. Exceptions from setters and callbacks are logged
 * here and go no further. Once over_ is set, Advance and Finish do no more work.
 */
#include "engine/tween/tween.h"

#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "engine/tween/tweens.h"

namespace nuvo {
namespace {

// Sums of fixed steps miss their mark by a rounding error (ten steps of 0.1 are 0.9999999...):
// a play that is this close to its end has ended.
constexpr double kSlack = 1e-9;

}  // namespace

// The callback is moved out before it runs, so it runs at most once and may set a new one without
// destroying itself in mid-call.
void TweenBase::Done() {
  std::function<void()> done = std::move(whenDone_);
  whenDone_ = nullptr;
  if (!done) return;
  try {
    done();
  } catch (const std::exception& e) {
    LogFailure("WhenDone", e.what());
  } catch (...) {
    LogFailure("WhenDone", "unknown failure");
  }
}

void TweenBase::LogFailure(const char* what, const std::string& text) { Log::Error(std::string("Tween ") + what + " failed: " + text); }

Tween::Tween(double seconds, Apply apply, const Object* target)
    : seconds_(seconds > 0 && std::isfinite(seconds) ? seconds : 0), apply_(std::move(apply)) {
  // Holds the target's token instead of a pointer, so Advance can tell that the object is gone.
  if (target != nullptr) target_ = target->Token();
}

// Easing kinds that overshoot go past the range: from 0 to 10, an eased -0.1 sets -1. No target is
// passed, so no object's end stops this tween.
std::shared_ptr<Tween> Tween::Float(float from, float to, double seconds, std::function<void(float)> setter) {
  return Make(seconds, [from, to, setter = std::move(setter)](float e) {
    if (setter) setter(from + (to - from) * e);
  });
}

std::shared_ptr<Tween> Tween::Make(double seconds, Apply apply, const Object* target) {
  auto tween = std::make_shared<Tween>(seconds, std::move(apply), target);
  Tweens::Add(tween);
  return tween;
}

Tween& Tween::Easing(EasingKind kind) {
  easing_ = kind;
  return *this;
}

Tween& Tween::Delay(double seconds) {
  delay_ = seconds > 0 && std::isfinite(seconds) ? seconds : 0;
  return *this;
}

// A count of 0 or less repeats without end.
Tween& Tween::Repeat(int count, RepeatMode mode) {
  count_ = count;
  mode_ = mode;
  return *this;
}

// Returns false when the setter threw: the tween is then over, and its WhenDone callback is not
// run.
bool Tween::ApplyAt(double within, long play) {
  double progress = seconds_ > 0 ? within / seconds_ : 1.0;
  if (progress > 1) progress = 1;
  // Odd plays run backwards: in play 1, progress 0.25 becomes 0.75.
  if (mode_ == RepeatMode::Mirror && play % 2 == 1) progress = 1 - progress;
  try {
    if (apply_) apply_(Ease(easing_, static_cast<float>(progress)));
    return true;
  } catch (const std::exception& e) {
    LogFailure("setter", e.what());
  } catch (...) {
    LogFailure("setter", "unknown failure");
  }
  over_ = true;
  apply_ = nullptr;
  return false;
}

// Returns -1 while the tween goes on, otherwise the seconds of `dt` it did not use.
double Tween::Advance(double dt) {
  if (over_) return dt;
  if (target_ != nullptr && target_->object == nullptr) {  // the target is gone: stop silently
    Cancel(false);
    return dt;
  }
  // Before the time is added, so a pause doesn't count as elapsed.
  if (Paused()) return -1;
  elapsed_ += dt;
  const double t = elapsed_ - delay_;
  if (t < 0) return -1;
  const long play = seconds_ > 0 ? static_cast<long>(std::floor(t / seconds_ + kSlack)) : 0;
  if (count_ > 0 && play >= count_) {
    // With a delay of 1, plays of 2 seconds, count 3 and 7.5 elapsed, t is 6.5 and 0.5 is left.
    // kSlack can end a play slightly early, which makes this negative; it is then returned as 0.
    const double left = t - seconds_ * count_;
    Finish();
    return left > 0 ? left : 0;
  }
  // kSlack can also make the time within a play slightly negative; Ease clamps the progress.
  if (!ApplyAt(t - play * seconds_, play)) return dt;
  return -1;
}

// Jumps to the end of the last play. With Mirror and a count of 2 that is play 1, which runs
// backwards, so the value ends where it began. An endless tween finishes as play 0.
void Tween::Finish() {
  if (over_) return;
  const long last = count_ > 0 ? count_ - 1 : 0;
  if (!ApplyAt(seconds_, last)) return;
  End();
}

// With `finish` the end value is set and the callback runs; without it the value stays where it is
// and the callback is not run.
void Tween::Cancel(bool finish) {
  if (finish) {
    Finish();
    return;
  }
  over_ = true;
  apply_ = nullptr;
  WhenDone(nullptr);
}

// over_ is set before Done, so a callback that calls Finish on this tween does nothing.
void Tween::End() {
  over_ = true;
  apply_ = nullptr;  // lets go of a script setter at once
  Done();
}

}  // namespace nuvo

/*
 * Plays a list of steps in order, each a group of tweens, a wait or a call. The builder methods
 * append steps; Advance spends the frame's time on the current one and hands what is left to the
 * next, so several short steps can end in one frame. Finish brings the remaining steps to their
 * end at once, while Cancel drops them. Steps must be added before the runner's next step, because
 * a chain without steps is over at its first Advance.
 */
#include "engine/tween/tween_chain.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/tween/tweens.h"

namespace nuvo {

std::shared_ptr<TweenChain> TweenChain::Create() {
  auto chain = std::make_shared<TweenChain>();
  Tweens::Add(chain);
  return chain;
}

void TweenChain::Take(const std::shared_ptr<Tween>& tween) {
  if (tween == nullptr) throw std::invalid_argument("no tween to add");
  if (tween->InChain()) throw std::invalid_argument("the tween is already in a chain");
  tween->SetInChain();
}

TweenChain& TweenChain::Then(std::shared_ptr<Tween> tween) {
  Take(tween);
  steps_.push_back(Step{{std::move(tween)}, 0, nullptr});
  return *this;
}

TweenChain& TweenChain::With(std::shared_ptr<Tween> tween) {
  // After a wait or a call, or on an empty chain, there is no tween to run beside, so a new step
  // starts.
  if (steps_.empty() || steps_.back().tweens.empty()) return Then(std::move(tween));
  Take(tween);
  steps_.back().tweens.push_back(std::move(tween));
  return *this;
}

TweenChain& TweenChain::Wait(double seconds) {
  steps_.push_back(Step{{}, seconds > 0 ? seconds : 0, nullptr});
  return *this;
}

TweenChain& TweenChain::Call(std::function<void()> call) {
  steps_.push_back(Step{{}, 0, std::move(call)});
  return *this;
}

void TweenChain::RunCall(Step& step) {
  // Moved to a local so that it runs at most once and outlives the step if it cancels the chain,
  // which clears `steps_`.
  std::function<void()> call = std::move(step.call);
  step.call = nullptr;
  if (!call) return;
  try {
    call();
  } catch (const std::exception& e) {
    LogFailure("Call", e.what());
  } catch (...) {
    LogFailure("Call", "unknown failure");
  }
}

double TweenChain::Advance(double dt) {
  if (over_) return dt;
  if (Paused()) return -1;
  while (current_ < steps_.size()) {
    Step& step = steps_[current_];
    double left = -1;
    if (!step.tweens.empty()) {
      // A step is over when each of its tweens is; the last to end leaves the least time over.
      bool all = true;
      // Tweens that leave 0.04 and 0.01 of this frame pass 0.01 on; those over since earlier are
      // skipped.
      double least = dt;
      for (const auto& tween : step.tweens) {
        if (tween->Over()) continue;
        const double l = tween->Advance(dt);
        if (l < 0) {
          all = false;
        } else {
          least = std::min(least, l);
        }
      }
      if (all) left = least;
    } else if (step.call) {
      RunCall(step);
      left = dt;
    } else {
      waited_ += dt;
      // The tolerance absorbs rounding: ten frames of 0.1 add up to just under 1, yet end a wait
      // of 1. That shortfall becomes 0, since a negative `left` means the step goes on.
      if (waited_ + 1e-9 >= step.wait) left = waited_ - step.wait > 0 ? waited_ - step.wait : 0;
    }
    if (left < 0) return -1;
    ++current_;
    waited_ = 0;
    dt = left;
  }
  over_ = true;
  Done();
  return dt;
}

void TweenChain::Finish() {
  if (over_) return;
  for (; current_ < steps_.size(); ++current_) {
    Step& step = steps_[current_];
    for (const auto& tween : step.tweens) tween->Finish();
    if (step.call) RunCall(step);
  }
  over_ = true;
  Done();
}

void TweenChain::Cancel(bool finish) {
  if (finish) {
    Finish();
    return;
  }
  for (Step& step : steps_)
    for (const auto& tween : step.tweens) tween->Cancel(false);
  steps_.clear();
  over_ = true;
  WhenDone(nullptr);
}

}  // namespace nuvo

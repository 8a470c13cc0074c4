#include "engine/tween/tweens.h"

#include <utility>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/time.h"
#include "engine/tween/tween.h"

namespace nuvo {
namespace {

struct RunnerState {
  std::vector<std::shared_ptr<TweenBase>> running;
  std::vector<std::shared_ptr<TweenBase>> added;  // made during a step: stepped from the next one
  bool stepping = false;
  bool hooked = false;
};

RunnerState& State() {
  static RunnerState state;
  return state;
}

}  // namespace

void Tweens::Add(std::shared_ptr<TweenBase> tween) {
  RunnerState& s = State();
  if (!s.hooked) {
    s.hooked = true;
    FrameHooks::Add(FramePhase::Tweens, [] { Tweens::Step(Time::DeltaTime()); });
  }
  s.added.push_back(std::move(tween));
}

void Tweens::Step(double dt) {
  RunnerState& s = State();
  if (s.stepping) return;
  s.stepping = true;
  // Tweens made since the last step start now: they show their start values on this frame and
  // move from the next one, so a tween of n steps' time ends n frames after the frame it began.
  std::vector<std::shared_ptr<TweenBase>> fresh = std::move(s.added);
  s.added.clear();
  // By index: a callback may add tweens (they wait in `added`) or cancel others (they read as over).
  const std::size_t old = s.running.size();
  for (std::size_t i = 0; i < old; ++i) {
    TweenBase& tween = *s.running[i];
    if (!tween.Over() && !tween.InChain()) tween.Advance(dt);
  }
  for (auto& t : fresh) {
    if (!t->Over() && !t->InChain()) t->Advance(0);
    s.running.push_back(std::move(t));
  }
  std::erase_if(s.running, [](const std::shared_ptr<TweenBase>& t) { return t->Over() || t->InChain(); });
  s.stepping = false;
}

std::size_t Tweens::Count() { return State().running.size() + State().added.size(); }

void Tweens::Clear() {
  RunnerState& s = State();
  std::vector<std::shared_ptr<TweenBase>> all = std::move(s.running);
  for (auto& t : s.added) all.push_back(std::move(t));
  s.running.clear();
  s.added.clear();
  for (auto& t : all) t->Cancel(false);
}

}  // namespace nuvo

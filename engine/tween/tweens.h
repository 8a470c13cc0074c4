#pragma once
// The runner of every tween and chain: steps them once per frame by game time, after the step
// routines and before the frame is drawn (FramePhase::Tweens), and lets go of those that are over.

#include <cstddef>
#include <memory>

namespace nuvo {

class TweenBase;

class Tweens {
 public:
  // Starts stepping `tween` (from the next frame on). Joins the frame loop on first use.
  static void Add(std::shared_ptr<TweenBase> tween);
  // One step of every running tween and chain not in a chain.
  static void Step(double dt);
  // Tweens and chains still held (over ones go at the next step).
  static std::size_t Count();
  // Cancels everything silently (a restart of the scripts, tests).
  static void Clear();
};

}  // namespace nuvo

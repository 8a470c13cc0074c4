#pragma once
// A curve of keyframes evaluated by cubic Hermite interpolation between neighbouring keys (each
// key's value and slopes shape the piece on either side). Before the first key and after the last
// the curve repeats by its wrap modes: held at the end value, looped, or played back and forth.

#include <vector>

#include "engine/animation/keyframe.h"

namespace nuvo {

enum class WrapMode {
  Clamp,     // the first or last key's value
  Loop,      // the keyed span again from its start
  PingPong,  // the keyed span forwards, then backwards
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // The value at `time`. No keys: 0; one key: its value.
  float Evaluate(float time) const;

  // Adds a key, keeping the keys in time order; returns its index, or -1 when a key already sits
  // at that time (the curve is unchanged). AddKey(time, value) adds a flat key (slopes 0).
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  // Removes the key at `index`; false when there is none.
  bool RemoveKey(int index);

  const std::vector<Keyframe>& Keys() const { return keys_; }
  // Replaces every key; they are sorted by time and a key at a time already taken is dropped.
  void SetKeys(std::vector<Keyframe> keys);
  int Length() const { return static_cast<int>(keys_.size()); }

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);

 private:
  float WrapTime(float time) const;
  std::vector<Keyframe> keys_;
};

}  // namespace nuvo

/*
 * Evaluates a keyframed curve in two steps: WrapTime maps the requested time into the keyed span,
 * then a binary search finds the two neighbouring keys and Between interpolates. Both steps depend
 * on keys_ being in time order with no time taken twice, which SetKeys and AddKey establish and
 * RemoveKey preserves.
 */
#include "engine/animation/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace nuvo {
namespace {

bool EarlierThan(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// The Hermite piece between two keys; an infinite slope on either side makes the piece a step
// that holds the earlier key's value.
float Between(const Keyframe& a, const Keyframe& b, float time) {
  const float span = b.time - a.time;
  if (span <= 0) return a.value;
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  // s runs from 0 to 1 across the piece, so slopes per time unit are scaled by span below. Keys
  // (0, 0) and (2, 10) with slopes 5 give, at time 1, s = 0.5 and 0 + 1.25 + 5 - 1.25 = 5.
  const float s = (time - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_.clear();
  std::stable_sort(keys.begin(), keys.end(), EarlierThan);
  for (const Keyframe& key : keys)
    if (std::isfinite(key.time) && (keys_.empty() || keys_.back().time != key.time)) keys_.push_back(key);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  if (!std::isfinite(key.time)) return -1;
  auto at = std::lower_bound(keys_.begin(), keys_.end(), key, EarlierThan);
  if (at != keys_.end() && at->time == key.time) return -1;
  at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

bool AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= Length()) return false;
  keys_.erase(keys_.begin() + index);
  return true;
}

float AnimationCurve::WrapTime(float time) const {
  const float start = keys_.front().time;
  const float end = keys_.back().time;
  const float span = end - start;
  const bool before = time < start;
  if ((!before && time <= end) || span <= 0) return std::clamp(time, start, end);
  const WrapMode mode = before ? preWrapMode : postWrapMode;
  switch (mode) {
    case WrapMode::Clamp:
      return before ? start : end;
    case WrapMode::Loop: {
      // fmod keeps the sign of its first argument, so times before the start need one span added.
      // With keys from 1 to 3, time 6 gives offset 1 and result 2; time 0 gives -1, then 1, and
      // also 2.
      float offset = std::fmod(time - start, span);
      if (offset < 0) offset += span;
      return start + offset;
    }
    case WrapMode::PingPong: {
      // One cycle is there and back. With keys from 1 to 3, time 4.5 gives offset 3.5, mirrored to
      // 4 - 3.5 = 0.5, so the result is 1.5.
      float offset = std::fmod(time - start, 2 * span);
      if (offset < 0) offset += 2 * span;
      return start + (offset <= span ? offset : 2 * span - offset);
    }
  }
  return std::clamp(time, start, end);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
  const float t = WrapTime(time);
  // The first key later than t ends the piece that holds t.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(t, 0), EarlierThan);
  if (next == keys_.begin()) return keys_.front().value;
  if (next == keys_.end()) return keys_.back().value;
  return Between(*(next - 1), *next, t);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  const float span = timeEnd - timeStart;
  // Equal times would divide by zero; SetKeys then drops the second key, so the curve is constant
  // at valueStart.
  const float slope = span != 0 ? (valueEnd - valueStart) / span : 0;
  return AnimationCurve({Keyframe(timeStart, valueStart, 0, slope), Keyframe(timeEnd, valueEnd, slope, 0)});
}

}  // namespace nuvo

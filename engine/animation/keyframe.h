#pragma once
// One key of an animation curve: a time (seconds), the value there, and the slopes (value per
// second) with which the curve arrives at the key and leaves it.

namespace nuvo {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;

  Keyframe() = default;
  Keyframe(float t, float v) : time(t), value(v) {}
  Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

}  // namespace nuvo

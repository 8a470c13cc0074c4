/*
 * Maps a progress, clamped to 0..1, to an eased value with one formula for each kind. An Out curve
 * is its In curve turned round, 1 - In(1 - t), and an InOut curve runs an In shape over the first
 * half and an Out shape over the second, meeting at 0.5.
 */
#include "engine/tween/easing.h"

#include <cmath>
#include <numbers>

namespace nuvo {
namespace {

constexpr float kBack = 1.70158f;
// InOutBack halves its curve, so it needs a larger factor for the same overshoot: InBack with
// kBack and InOutBack with this one both dip to about -0.1.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Four parabolas, one for each bounce. Subtracting moves t to the middle of its arc, and the added
// constant is the arc's lowest value. For t = 0.5 the second arc applies: t becomes about -0.045,
// giving 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Ease(EasingKind kind, float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  switch (kind) {
    case EasingKind::Linear: return t;
    case EasingKind::InQuad: return t * t;
    case EasingKind::OutQuad: return 1 - (1 - t) * (1 - t);
    case EasingKind::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case EasingKind::InCubic: return t * t * t;
    case EasingKind::OutCubic: return 1 - (1 - t) * (1 - t) * (1 - t);
    case EasingKind::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case EasingKind::InBack: return t * t * ((kBack + 1) * t - kBack);
    case EasingKind::OutBack: {
      const float u = t - 1;
      return 1 + u * u * ((kBack + 1) * u + kBack);
    }
    case EasingKind::InOutBack: {
      if (t < 0.5f) {
        // u runs 0..1 in this half and -1..0 in the other.
        const float u = 2 * t;
        return 0.5f * u * u * ((kBackInOut + 1) * u - kBackInOut);
      }
      const float u = 2 * t - 2;
      return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
    }
    case EasingKind::InElastic:
      // The ends are returned exactly: at 0 the formula would give about -0.0005 instead of 0.
      if (t == 0 || t == 1) return t;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kTwoPi / 3);
    case EasingKind::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * kTwoPi / 3) + 1;
    case EasingKind::InOutElastic:
      if (t == 0 || t == 1) return t;
      if (t < 0.5f) return -0.5f * std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * kTwoPi / 4.5f);
      return 0.5f * std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kTwoPi / 4.5f) + 1;
    case EasingKind::InBounce: return 1 - OutBounce(1 - t);
    case EasingKind::OutBounce: return OutBounce(t);
    // Each half runs a full bounce at double speed: t = 0.25 gives 0.5 * (1 - OutBounce(0.5)),
    // about 0.117.
    case EasingKind::InOutBounce: return t < 0.5f ? 0.5f * (1 - OutBounce(1 - 2 * t)) : 0.5f * (1 + OutBounce(2 * t - 1));
  }
  // Reached only by a value that is no named kind, which then acts as Linear.
  return t;
}

}  // namespace nuvo

#pragma once
// Easing curves of the tweening library: a progress 0..1 mapped to an eased 0..1 (the back and
// elastic kinds overshoot in between; every kind gives 0 at 0 and 1 at 1).

namespace nuvo {

enum class EasingKind {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// `t` is clamped to 0..1.
float Ease(EasingKind kind, float t);

}  // namespace nuvo

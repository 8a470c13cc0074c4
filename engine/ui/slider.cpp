#include "engine/ui/slider.h"

#include <algorithm>

namespace nuvo {

void Slider::SetValue(float value) {
  const float clamped = std::clamp(value, min_, max_);
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged.Invoke(value_);
}

void Slider::SetRange(float minValue, float maxValue) {
  min_ = std::min(minValue, maxValue);
  max_ = std::max(minValue, maxValue);
  SetValue(value_);
}

}  // namespace nuvo

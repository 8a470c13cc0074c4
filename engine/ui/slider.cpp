/*
 * Keeps a value within a range and shows it through the anchors of two other rectangles. A change
 * of value, range or rectangle leads to UpdateVisuals, which writes the value's fraction into the
 * anchors' x and leaves their y alone.
 */
#include "engine/ui/slider.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"

namespace nuvo {

void Slider::SetValue(float value) {
  const float clamped = std::clamp(value, min_, max_);
  // Returning here also ends the recursion when a handler sets the same value again.
  if (clamped == value_) return;
  value_ = clamped;
  UpdateVisuals();
  onValueChanged.Invoke(value_);
}

void Slider::SetRange(float minValue, float maxValue) {
  min_ = std::min(minValue, maxValue);
  max_ = std::max(minValue, maxValue);
  SetValue(value_);
  // SetValue returns early when the value still fits, yet its fraction may differ: 1 is half of
  // 0..2 but a quarter of 0..4.
  UpdateVisuals();
}

float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::SetFillRect(RectTransform* fill) {
  fill_ = fill;
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
  handle_ = handle;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  if (RectTransform* fill = fill_.Get()) {
    fill->anchorMin = {0, fill->anchorMin.y};
    fill->anchorMax = {t, fill->anchorMax.y};
  }
  if (RectTransform* handle = handle_.Get()) {
    handle->anchorMin = {t, handle->anchorMin.y};
    handle->anchorMax = {t, handle->anchorMax.y};
  }
}

}  // namespace nuvo

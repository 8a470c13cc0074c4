#pragma once
// A slider (the progress bar): a value between its minimum and maximum, 0..1 unless set otherwise.
// Its fill rectangle (when set) spans from the left edge to the value; its handle (when set) sits at it.

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

namespace nuvo {

class Slider : public Behaviour {
 public:
  float Value() const { return value_; }
  // Clamped to [MinValue, MaxValue]; raises onValueChanged when the value changes.
  void SetValue(float value);
  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  void SetRange(float minValue, float maxValue);
  // The value as a fraction of the range (0 when the range is empty).
  float NormalizedValue() const;

  RectTransform* FillRect() const { return fill_.Get(); }
  void SetFillRect(RectTransform* fill);
  RectTransform* HandleRect() const { return handle_.Get(); }
  void SetHandleRect(RectTransform* handle);

  UIEvent<float> onValueChanged;

 private:
  void UpdateVisuals();

  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
  Ref<RectTransform> fill_;
  Ref<RectTransform> handle_;
};

}  // namespace nuvo

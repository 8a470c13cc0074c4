#pragma once
// A slider (the progress bar): a value between its minimum and maximum, 0..1 unless set otherwise.

#include "engine/core/behaviour.h"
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

  UIEvent<float> onValueChanged;

 private:
  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
};

}  // namespace nuvo

#pragma once
// Sizes its object's rectangle to the preferred size of the text label on the same object, in each
// direction where its fit is set; the layout runs at every frame's render step and before a canvas
// is drawn.

#include "engine/core/behaviour.h"

namespace nuvo {

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Behaviour {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Sets the size delta of the object's RectTransform now.
  void SetLayout();
};

}  // namespace nuvo

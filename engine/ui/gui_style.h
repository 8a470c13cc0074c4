#pragma once
// How an immediate-mode label looks: font size, text colour, alignment in its rectangle, wrapping.

#include <cmath>

#include "engine/core/math/color.h"
#include "engine/core/math/text_anchor.h"

namespace nuvo {

struct GUIStyle {
  static constexpr int kDefaultFontSize = 14;

  int fontSize = kDefaultFontSize;  // pixels; 0 or less means the default
  Color textColor{1, 1, 1, 1};      // the colour of the style's normal state
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;

  int EffectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
  // The height of one line of this style, in pixels (what automatic layout advances by).
  float LineHeight() const { return std::ceil(static_cast<float>(EffectiveFontSize()) * 1.25f); }
};

}  // namespace nuvo

#pragma once
// Immediate-mode drawing, called from `Component::OnGUI()`: each call records one label of the
// current drawing pass; the renderer draws the labels of the last pass over the frame.
//
// Positions are screen pixels with the origin at the top-left corner and y growing downwards.
// A pass begins before the components' OnGUI callbacks run (once per frame by the frame loop,
// or by `BeginPass()` when a pass is run again within a frame): what the previous pass recorded is
// then dropped, so a pass that runs several times a frame draws its labels once.

#include <span>
#include <string>
#include <string_view>

#include "engine/assets/rect.h"
#include "engine/core/math/color.h"
#include "engine/ui/gui_style.h"

namespace nuvo {

// One recorded label: where, what, how, and the drawing colour at the time of the call.
struct GUILabel {
  Rect position;
  std::string text;
  GUIStyle style;
  Color color;  // GUI::GetColor() when the label was recorded; multiplies the style's text colour

  // The colour the text is drawn in.
  Color TextColor() const {
    return {style.textColor.r * color.r, style.textColor.g * color.g, style.textColor.b * color.b,
            style.textColor.a * color.a};
  }
};

class GUI {
 public:
  static void Label(const Rect& position, std::string_view text, const GUIStyle& style);
  static void Label(const Rect& position, std::string_view text);

  // The drawing colour, white at the start of every pass; it tints every label recorded after it is set.
  static const Color& GetColor();
  static void SetColor(const Color& color);

  // Starts a new pass: drops the labels recorded so far, resets the colour and the layout cursor.
  static void BeginPass();
  // The labels of the current (or last finished) pass, in call order.
  static std::span<const GUILabel> Labels();
  // Counts the passes begun since the process started (automatic layout restarts on a new one).
  static unsigned PassNumber();
};

}  // namespace nuvo

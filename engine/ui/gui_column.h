#pragma once
// Automatic layout for immediate-mode labels: one below the other from the top-left corner of the
// screen, each one line of its style high and as wide as the screen. The cursor restarts with
// every drawing pass.

#include <string_view>

#include "engine/ui/gui_style.h"

namespace nuvo {

class GUIColumn {
 public:
  static void Label(std::string_view text, const GUIStyle& style);
  static void Label(std::string_view text);

  // The top of the next automatically placed label (0 at the start of a pass).
  static float CursorY();
};

}  // namespace nuvo

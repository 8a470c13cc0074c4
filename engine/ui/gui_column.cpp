/*
 * Stacks labels down the screen with one shared cursor that moves on by each label's height.
 */
#include "engine/ui/gui_column.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "engine/ui/gui.h"

namespace nuvo {
namespace {

struct Cursor {
  unsigned pass = 0;
  float y = 0;
};

Cursor& CurrentCursor() {
  static Cursor cursor;
  // A changed pass number restarts the cursor on its first use in the new pass.
  if (cursor.pass != GUI::PassNumber()) cursor = Cursor{GUI::PassNumber(), 0};
  return cursor;
}

}  // namespace

void GUIColumn::Label(std::string_view text, const GUIStyle& style) {
  Cursor& cursor = CurrentCursor();
  // A text of several lines (a stack trace) takes as many lines of the layout.
  std::string_view body = text;
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  // Two lines ending in a newline count as 2, at the default font size 2 * 18 = 36 pixels; an
  // empty text still takes one line.
  const auto lines = 1 + std::count(body.begin(), body.end(), '\n');
  const float height = style.LineHeight() * static_cast<float>(lines);
  GUI::Label(Rect{0, cursor.y, static_cast<float>(Screen::Width()), height}, text, style);
  cursor.y += height;
}

void GUIColumn::Label(std::string_view text) { Label(text, GUIStyle{}); }

float GUIColumn::CursorY() { return CurrentCursor().y; }

}  // namespace nuvo

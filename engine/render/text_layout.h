#pragma once
// Lays text out in a rectangle: shaping (HarfBuzz), line breaking (Unicode line breaking through
// ICU, LineBreaks: between words, after an address's "/", between two CJK characters but never
// before closing or after opening punctuation; inside a word only when the word alone is wider than
// the line), alignment, and the glyph quads of the result. "\n" starts a new line. Also the text's preferred size, for layout.

#include <string_view>
#include <vector>

#include "engine/assets/rect.h"
#include "engine/render/ui_mesh.h"
#include "engine/core/math/text_anchor.h"

namespace nuvo {

class Font;

struct TextSettings {
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;        // break lines at the rectangle's width
  bool truncate = false;   // drop lines that do not fit the rectangle's height
  float lineSpacing = 1;   // times the font's line height
  Color32 color;
};

class TextLayout {
 public:
  struct PlacedGlyph {
    std::uint32_t index = 0;
    float x = 0;  // pen position on the line's baseline, from the line's start
    float y = 0;  // offset from the baseline, up
  };
  struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;  // without trailing spaces
    std::size_t textBegin = 0;  // the bytes of the text the line shows: [textBegin, textEnd)
    std::size_t textEnd = 0;
  };

  // The lines of the text at that size, broken at `maxWidth` (no breaking when 0 or less).
  static std::vector<Line> Lines(Font& font, std::string_view text, int fontSize, float maxWidth);
  // The width of the widest line when nothing is broken.
  static float PreferredWidth(Font& font, std::string_view text, int fontSize);
  // The height of the text broken at `width` (not broken when 0 or less).
  static float PreferredHeight(Font& font, std::string_view text, int fontSize, float width, float lineSpacing = 1);

  // Appends the glyph quads of the text laid out in `rect` (target pixels, y up from its bottom-left).
  // Needs the renderer's context (the glyphs go into the atlas); draw the mesh with the atlas texture.
  static void Build(Font& font, std::string_view text, const TextSettings& settings, const Rect& rect, UIMesh& mesh);
};

}  // namespace nuvo

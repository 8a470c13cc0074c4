/*
 * Turns UTF-8 text into lines of placed glyphs and those into textured quads. Lines shapes each
 * paragraph whole, credits the glyph advances to characters, chooses break ranges by width and
 * then deals the glyphs out to the ranges. Byte offsets within the paragraph tie characters, glyph
 * clusters and break opportunities together. The preferred sizes and Build all go through Lines,
 * so measuring and drawing break alike for the same font, size and width.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/line_breaks.h"

namespace nuvo {
namespace {

struct Char {
  char32_t code = 0;
  std::size_t offset = 0;  // byte offset in the paragraph
  // Stays 0 for a character that shaping merged into an earlier one's cluster, as in a ligature.
  float advance = 0;
};

// UTF-8 to code points; a malformed byte counts as one replacement character.
std::vector<Char> Decode(std::string_view text) {
  std::vector<Char> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; a stray continuation byte gives 0 and is malformed. For E2
    // 82 AC the length is 3 and the code grows from 0x2 to 0x82 to 0x20AC.
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Going on at the very next byte saves what follows: in E2 followed by "a", only E2 is
      // replaced.
      length = 1;
      code = 0xFFFD;
    }
    out.push_back(Char{code, i, 0});
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The no-break space is left out, so it can start a new line and counts towards a line's width.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

}  // namespace

std::vector<TextLayout::Line> TextLayout::Lines(Font& font, std::string_view text, int fontSize, float maxWidth) {
  std::vector<Line> lines;
  std::vector<Font::Glyph> glyphs;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    font.Shape(paragraph, fontSize, glyphs);
    std::vector<Char> chars = Decode(paragraph);
    // Each glyph's advance counts for the character its cluster starts at.
    std::size_t c = 0;
    // Clusters fall instead of rise in right-to-left runs, so c steps both ways from its last
    // match.
    for (const Font::Glyph& g : glyphs) {
      while (c + 1 < chars.size() && chars[c + 1].offset <= g.cluster) ++c;
      while (c > 0 && chars[c].offset > g.cluster) --c;
      if (!chars.empty()) chars[c].advance += g.advance;
    }
    // Greedy breaking: [lineStart, i) fits; a break goes at the last opportunity of Unicode line
    // breaking, and inside a word only when the word alone is wider than the line.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const std::vector<std::size_t> opportunities =
        maxWidth > 0 ? LineBreaks::Opportunities(paragraph) : std::vector<std::size_t>{};
    std::size_t nextOpportunity = 0;
    std::size_t lineStart = 0;
    std::size_t lastBreak = 0;
    float width = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      while (nextOpportunity < opportunities.size() && opportunities[nextOpportunity] < chars[i].offset) ++nextOpportunity;
      // An opportunity is the byte offset of the character that would start the next line. The
      // single forward pass relies on the offsets being in ascending order.
      const bool canBreak = nextOpportunity < opportunities.size() && opportunities[nextOpportunity] == chars[i].offset;
      if (i > lineStart && canBreak) lastBreak = i;
      width += chars[i].advance;
      // A space may hang over the edge without causing a break, and the small slack absorbs float
      // rounding. Requiring i > lineStart leaves at least one character on a line, however narrow
      // the width.
      if (maxWidth > 0 && width > maxWidth + 0.01f && i > lineStart && !IsSpace(chars[i].code)) {
        // With advances of 10 and a width of 40, "ab cd" overflows at "d" (50); the last
        // opportunity is before "c", so the ranges become "ab " and "cd".
        const std::size_t breakAt = lastBreak > lineStart ? lastBreak : i;
        ranges.emplace_back(lineStart, breakAt);
        lineStart = breakAt;
        while (lineStart < chars.size() && IsSpace(chars[lineStart].code)) ++lineStart;
        lastBreak = lineStart;
        // The characters from the new line start up to i were already passed, so their advances
        // are added up again.
        width = 0;
        for (std::size_t k = lineStart; k <= i && k < chars.size(); ++k) width += chars[k].advance;
      }
    }
    // Added even when there are no characters, so an empty paragraph still takes up a line.
    ranges.emplace_back(lineStart, chars.size());
    // Place the glyphs of each range.
    for (const auto& [from, to] : ranges) {
      Line line;
      line.textBegin = start + (from < chars.size() ? chars[from].offset : paragraph.size());
      line.textEnd = start + (to < chars.size() ? chars[to].offset : paragraph.size());
      const std::size_t fromByte = from < chars.size() ? chars[from].offset : paragraph.size();
      const std::size_t toByte = to < chars.size() ? chars[to].offset : paragraph.size();
      float pen = 0;
      float inked = 0;
      for (const Font::Glyph& g : glyphs) {
        // Glyphs are picked by cluster but kept in shaping order, which is the visual order.
        if (g.cluster < fromByte || g.cluster >= toByte) continue;
        line.glyphs.push_back(PlacedGlyph{g.index, pen + g.xOffset, g.yOffset});
        pen += g.advance;
        const auto ch = std::find_if(chars.begin(), chars.end(), [&](const Char& x) { return x.offset == g.cluster; });
        // Spaces move the pen but not the inked width, so inner spaces count once a later
        // character follows and trailing ones do not.
        if (ch == chars.end() || !IsSpace(ch->code)) inked = pen;
      }
      line.width = inked;
      lines.push_back(std::move(line));
    }
    // A text ending in a newline goes round once more with an empty paragraph: "a\n" gives two
    // lines.
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

float TextLayout::PreferredWidth(Font& font, std::string_view text, int fontSize) {
  float widest = 0;
  for (const Line& line : Lines(font, text, fontSize, 0)) widest = std::max(widest, line.width);
  // Rounded up, so a box of this width still holds the widest line unbroken.
  return std::ceil(widest);
}

float TextLayout::PreferredHeight(Font& font, std::string_view text, int fontSize, float width, float lineSpacing) {
  const auto count = static_cast<float>(Lines(font, text, fontSize, width).size());
  return std::ceil(count * font.MetricsAt(fontSize).lineHeight * lineSpacing);
}

void TextLayout::Build(Font& font, std::string_view text, const TextSettings& settings, const Rect& rect,
                       UIMesh& mesh) {
  if (text.empty()) return;
  const std::vector<Line> lines = Lines(font, text, settings.fontSize, settings.wrap ? rect.width : 0);
  const Font::Metrics metrics = font.MetricsAt(settings.fontSize);
  const float lineHeight = metrics.lineHeight * settings.lineSpacing;
  const float total = lineHeight * static_cast<float>(lines.size());
  // Both act as shares of the free space: 0 is left or top, 1 is right or bottom. In a rectangle
  // 100 high, a block of 60 with ay 0.5 starts 20 below the top.
  const float ax = AnchorX(settings.alignment);
  const float ay = AnchorY(settings.alignment);
  // The top of the text block, then each line's baseline one line height lower.
  const float top = rect.YMax() - (rect.height - total) * ay;
  GlyphAtlas& atlas = GlyphAtlas::Get();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Line& line = lines[n];
    const float lineTop = top - lineHeight * static_cast<float>(n);
    // Half a pixel of overhang is tolerated, and the first line is kept even when it does not fit.
    if (settings.truncate && lineTop - lineHeight < rect.YMin() - 0.5f && n > 0) break;
    // The height left over beside ascender and descender is split evenly above and below: for 20,
    // 12 and 4, the baseline lies 2 + 12 = 14 under the line's top.
    const float baseline = std::round(lineTop - (lineHeight - metrics.ascender - metrics.descender) / 2 - metrics.ascender);
    const float left = std::round(rect.XMin() + (rect.width - line.width) * ax);
    for (const PlacedGlyph& g : line.glyphs) {
      const GlyphAtlas::Entry entry = atlas.Find(font, g.index, settings.fontSize);
      // Glyphs without a picture, such as spaces, add no quad.
      if (entry.width <= 0) continue;
      // Each glyph rounds its own pen position, so rounding errors do not add up along the line.
      const float x = std::round(left + g.x) + entry.left;
      // y points up and a quad starts at its bottom: an entry with top 9 and height 12 reaches 3
      // below the baseline.
      const float y = baseline + g.y + entry.top - entry.height;
      // The atlas holds glyph rows top first: the quad's top takes the entry's first row.
      mesh.AddQuad(Rect{x, y, entry.width, entry.height},
                   Rect{entry.uv.x, entry.uv.y + entry.uv.height, entry.uv.width, -entry.uv.height}, settings.color);
    }
  }
}

}  // namespace nuvo

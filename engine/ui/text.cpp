#include "engine/ui/text.h"

#include <cmath>

#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/text_layout.h"

namespace nuvo {

float Text::PreferredWidth() const {
  Font* font = Font::Default();
  return font != nullptr ? TextLayout::PreferredWidth(*font, text_, fontSize_) : 0.0f;
}

float Text::PreferredHeight(float width) const {
  Font* font = Font::Default();
  return font != nullptr ? TextLayout::PreferredHeight(*font, text_, fontSize_, wrap_ ? width : 0, lineSpacing_) : 0.0f;
}

void Text::PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) {
  Font* font = Font::Default();
  if (font == nullptr || text_.empty()) return;
  TextSettings settings;
  // Glyphs are rasterised at the size they take on the target, so text stays sharp when scaled.
  settings.fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize_) * scale)));
  settings.alignment = alignment_;
  settings.wrap = wrap_;
  settings.lineSpacing = lineSpacing_;
  settings.color = VertexColor();
  TextLayout::Build(*font, text_, settings, rect, mesh);
}

void Text::MainTexture(DrawState& state) const { state.glTexture = GlyphAtlas::Get().Texture(); }

}  // namespace nuvo

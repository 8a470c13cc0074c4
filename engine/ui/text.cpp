/*
 * Measures and draws a label in the default font through TextLayout. The preferred sizes use the
 * unscaled font size, while PopulateMesh lays out at DrawnFontSize. Without a font, measuring
 * gives 0 and nothing is added to the mesh.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/render/font.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/text_layout.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace nuvo {

float Text::PreferredWidth() const {
  Font* font = Font::Default();
  return font != nullptr ? TextLayout::PreferredWidth(*font, text_, fontSize_) : 0.0f;
}

float Text::PreferredHeight(float width) const {
  Font* font = Font::Default();
  // With wrapping off, 0 is passed whatever width the caller gave.
  return font != nullptr ? TextLayout::PreferredHeight(*font, text_, fontSize_, wrap_ ? width : 0, lineSpacing_) : 0.0f;
}

int Text::DrawnFontSize(float scale) const {
  // Size 14 at scale 1.5 becomes 21; the floor of 1 keeps a tiny scale from rounding to 0.
  int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize_) * scale)));
  for (const GameObject* object = GetGameObject(); object != nullptr; object = object->Parent()) {
    if (const Canvas* canvas = object->GetComponent<Canvas>(); canvas != nullptr) {
      // Only the nearest canvas counts, starting with the label's own object. Its minimum is
      // rounded up, so 10.2 asks for at least 11 pixels.
      size = std::max(size, static_cast<int>(std::ceil(canvas->minTextPixels)));
      break;
    }
  }
  return size;
}

void Text::PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) {
  Font* font = Font::Default();
  if (font == nullptr || text_.empty()) return;
  TextSettings settings;
  // Glyphs are rasterised at the size they take on the target, so text stays sharp when scaled.
  settings.fontSize = DrawnFontSize(scale);
  settings.alignment = alignment_;
  settings.wrap = wrap_;
  settings.lineSpacing = lineSpacing_;
  settings.color = VertexColor();
  TextLayout::Build(*font, text_, settings, rect, mesh);
}

void Text::MainTexture(DrawState& state) const { state.glTexture = GlyphAtlas::Get().Texture(); }

}  // namespace nuvo

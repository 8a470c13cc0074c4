#pragma once
// The glyph atlas: one GPU texture holding the coverage of every glyph drawn so far, at each size,
// packed in shelves. A glyph is rasterised and uploaded the first time it is asked for; when the
// atlas is full it starts over (glyphs are then rasterised again as they are drawn).
// Needs the renderer's context to be current.

#include <cstdint>
#include <unordered_map>

#include "engine/assets/rect.h"

namespace nuvo {

class Font;

class GlyphAtlas {
 public:
  static constexpr int kSize = 2048;

  struct Entry {
    Rect uv;          // in the atlas texture (v = 0 at the first row)
    float width = 0;  // pixels
    float height = 0;
    float left = 0;   // from the pen position
    float top = 0;    // from the baseline up
  };

  GlyphAtlas();
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The atlas of the running renderer (made on first use, freed when the renderer stops).
  static GlyphAtlas& Get();
  // Frees the texture and forgets every glyph.
  static void Reset();

  // The glyph's place; an empty entry (width 0) for glyphs without ink (spaces) or on failure.
  const Entry& Find(Font& font, std::uint32_t glyph, int pixelSize);
  unsigned Texture() const { return texture_; }
  // Glyphs rasterised since the atlas was made (for measurement).
  long Rasterised() const { return rasterised_; }

 private:
  void Clear();

  unsigned texture_ = 0;
  int shelfX_ = 0;
  int shelfY_ = 0;
  int shelfHeight_ = 0;
  long rasterised_ = 0;
  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace nuvo

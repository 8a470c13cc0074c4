/*
 * Packs glyph coverage into one single-channel texture and remembers where each glyph went. Find
 * answers from its map when it can; on a miss it has the font render the glyph, places the image
 * on the current shelf, uploads it and stores the entry. When no room is left below the last
 * shelf, Clear wipes texture and map together, so entries and coordinates handed out earlier hold
 * only until then.
 */
#include "engine/render/glyph_atlas.h"

#include <memory>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/gles_functions.h"

namespace nuvo {
namespace {

std::unique_ptr<GlyphAtlas>& Instance() {
  static std::unique_ptr<GlyphAtlas> atlas;
  return atlas;
}

constexpr int kPadding = 1;

}  // namespace

GlyphAtlas& GlyphAtlas::Get() {
  auto& atlas = Instance();
  if (!atlas) atlas = std::make_unique<GlyphAtlas>();
  return *atlas;
}

void GlyphAtlas::Reset() { Instance().reset(); }

GlyphAtlas::GlyphAtlas() {
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Allocates storage without contents; Clear, at the end of the constructor, writes the first
  // zeroes.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Coverage reads as white with that alpha, so the ordinary UI shader draws text in the vertex colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  Clear();
}

GlyphAtlas::~GlyphAtlas() { glDeleteTextures(1, &texture_); }

void GlyphAtlas::Clear() {
  entries_.clear();
  shelfX_ = kPadding;
  shelfY_ = kPadding;
  shelfHeight_ = 0;
  // Fresh zeroes, so that stale ink never bleeds into a new glyph's padding.
  std::vector<std::uint8_t> zeroes(static_cast<std::size_t>(kSize) * kSize);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, zeroes.data());
}

const GlyphAtlas::Entry& GlyphAtlas::Find(Font& font, std::uint32_t glyph, int pixelSize) {
  // Fonts are few and long-lived: the address tells them apart.
  const std::uint64_t key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&font) & 0xFFFF) << 48) |
                            (static_cast<std::uint64_t>(pixelSize & 0xFFFF) << 32) | glyph;
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  Font::GlyphImage image;
  Entry entry;
  // An image without pixels, or as wide or tall as the atlas, skips the packing; its empty entry
  // is still stored, so it is not rendered again until the next Clear.
  if (font.Render(glyph, pixelSize, image) && image.width > 0 && image.height > 0 && image.width < kSize &&
      image.height < kSize) {
    // At shelfX_ 2030 a glyph 20 wide needs 2030 + 20 + 1 = 2051 > 2048, so it opens a new shelf;
    // with shelfY_ 1 and a tallest glyph of 30, that shelf starts at 1 + 30 + 1 = 32.
    if (shelfX_ + image.width + kPadding > kSize) {
      shelfX_ = kPadding;
      shelfY_ += shelfHeight_ + kPadding;
      shelfHeight_ = 0;
    }
    if (shelfY_ + image.height + kPadding > kSize) {
      Clear();
      return Find(font, glyph, pixelSize);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, image.width, image.height, GL_RED, GL_UNSIGNED_BYTE,
                    image.coverage.data());
    ++rasterised_;
    const float size = static_cast<float>(kSize);
    // Texels become fractions of the atlas: x 512 and width 32 give 0.25 and 0.015625.
    entry.uv = Rect{static_cast<float>(shelfX_) / size, static_cast<float>(shelfY_) / size,
                    static_cast<float>(image.width) / size, static_cast<float>(image.height) / size};
    entry.width = static_cast<float>(image.width);
    entry.height = static_cast<float>(image.height);
    entry.left = static_cast<float>(image.left);
    entry.top = static_cast<float>(image.top);
    shelfX_ += image.width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, image.height);
  }
  return entries_.emplace(key, entry).first->second;
}

}  // namespace nuvo

/*
 * Loads a font file into memory, shapes UTF-8 text with HarfBuzz and renders glyphs with FreeType.
 * Load() checks the file; afterwards MetricsAt(), Shape() and Render() all go through At(), which
 * opens a face for each pixel size on first use and caches it. Shape() yields the glyph numbers
 * that Render() takes, and both must be given the same size to fit together. All sizes share the
 * file's bytes, and all calls to Shape() share one buffer.
 */
#include "engine/render/font.h"

#include <algorithm>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/render/font_functions.h"

namespace nuvo {
namespace {

constexpr const char* kBuiltInFont = "Fonts/wqy-microhei.ttc";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

}  // namespace

struct Font::Sized {
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
  ~Sized() {
    if (font != nullptr) hb_font_destroy(font);
    if (face != nullptr) FT_Done_Face(face);
  }
};

std::unique_ptr<Font> Font::Load(const std::filesystem::path& path, std::string* error) {
  std::unique_ptr<Font> font(new Font());
  std::string reason;
  std::optional<std::vector<std::uint8_t>> bytes = Files::ReadAllBytes(path, &reason);
  if (!bytes) {
    if (error != nullptr) *error = "cannot read the font " + path.string() + ": " + reason;
    return nullptr;
  }
  // FreeType does not copy a memory font, so these bytes must stay in place and unchanged as long
  // as any face is open.
  font->bytes_ = std::move(*bytes);
  // The first font opens FreeType and HarfBuzz.
  if (!FontFunctions::Load(&reason)) {
    if (error != nullptr) *error = reason;
    return nullptr;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    if (error != nullptr) *error = "cannot start FreeType";
    return nullptr;
  }
  font->library_ = library;
  // Opened only to prove that the file is a font and to read its family name; index 0 is the first
  // face of a collection.
  FT_Face probe = nullptr;
  if (FT_New_Memory_Face(library, font->bytes_.data(), static_cast<FT_Long>(font->bytes_.size()), 0, &probe) != 0) {
    if (error != nullptr) *error = path.string() + " is not a font file";
    return nullptr;
  }
  font->family_ = probe->family_name != nullptr ? probe->family_name : "";
  FT_Done_Face(probe);
  font->buffer_ = hb_buffer_create();
  return font;
}

// Tries the fonts once, the built-in one before the system one. If both fail, the error is logged
// once and every call returns null, so callers must check.
Font* Font::Default() {
  static std::unique_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string error;
    const std::filesystem::path builtIn = Resources::Root() / kBuiltInFont;
    std::error_code ec;
    if (!Resources::Root().empty() && std::filesystem::exists(builtIn, ec)) font = Load(builtIn, &error);
    if (!font) font = Load(kSystemFont, &error);
    if (!font) Log::Error("Text: no font to draw with (" + error + "); labels stay blank");
  }
  return font.get();
}

Font::~Font() {
  // The faces must go before the library: FT_Done_FreeType() closes any that are left, and ~Sized
  // would then close them again.
  sizes_.clear();
  if (buffer_ != nullptr) hb_buffer_destroy(static_cast<hb_buffer_t*>(buffer_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Font::Sized& Font::At(int pixelSize) {
  // Sizes outside the range share the nearest entry: 0 becomes 1 and 1000 becomes 512.
  pixelSize = std::clamp(pixelSize, 1, 512);
  auto it = sizes_.find(pixelSize);
  if (it != sizes_.end()) return *it->second;
  auto sized = std::make_unique<Sized>();
  FT_New_Memory_Face(static_cast<FT_Library>(library_), bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0,
                     &sized->face);
  FT_Set_Pixel_Sizes(sized->face, 0, static_cast<FT_UInt>(pixelSize));
  sized->font = hb_ft_font_create_referenced(sized->face);
  // The same light hinting as in Render(), so the advances match the drawn glyphs.
  hb_ft_font_set_load_flags(sized->font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
  // hb_ft_font_create_referenced took its own reference; this one is dropped by ~Sized.
  return *sizes_.emplace(pixelSize, std::move(sized)).first->second;
}

// FreeType gives these in 1/64 pixel, so 832 means 13 pixels. Its descender is negative below the
// baseline; the sign is turned, so -256 becomes 4.
Font::Metrics Font::MetricsAt(int pixelSize) {
  const FT_Size_Metrics& m = At(pixelSize).face->size->metrics;
  Metrics out;
  out.ascender = static_cast<float>(m.ascender) / 64.0f;
  out.descender = static_cast<float>(-m.descender) / 64.0f;
  out.lineHeight = static_cast<float>(m.height) / 64.0f;
  return out;
}

// Replaces the contents of out, leaving it empty for empty text. Each cluster is a byte offset
// into text, not a character count.
void Font::Shape(std::string_view text, int pixelSize, std::vector<Glyph>& out) {
  out.clear();
  if (text.empty()) return;
  Sized& sized = At(pixelSize);
  auto* buffer = static_cast<hb_buffer_t*>(buffer_);
  hb_buffer_reset(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  // Script and direction are guessed from the text itself, as HarfBuzz needs them set before
  // shaping.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(sized.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  out.reserve(count);
  // After shaping, HarfBuzz's codepoint field holds a glyph index in the font, no longer a Unicode
  // character.
  for (unsigned i = 0; i < count; ++i)
    out.push_back(Glyph{info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) / 64.0f,
                        static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
}

bool Font::Render(std::uint32_t glyph, int pixelSize, GlyphImage& out) {
  FT_Face face = At(pixelSize).face;
  // On failure out is left untouched.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  // The pixels are copied because the face's glyph slot is overwritten by the next glyph loaded. A
  // blank glyph such as a space gives an empty image and still returns true.
  out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  // FreeType's rows lie pitch bytes apart, which can differ from the width, so they are copied one
  // by one into tightly packed rows.
  for (int row = 0; row < out.height; ++row)
    std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, out.width,
                out.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width));
  return true;
}

}  // namespace nuvo

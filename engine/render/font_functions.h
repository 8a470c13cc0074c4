#pragma once
// The FreeType and HarfBuzz functions the font calls, taken from the libraries when the first font
// is loaded (OnDemandLibrary): a run that draws no text loads neither, nor what they pull in (GLib,
// Graphite, Brotli).
//
// Each function is a pointer of the same name in namespace nuvo, hiding the library's declaration
// there (as in gles_functions.h); the pointers are set once, by the first Load.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>

#define HOLDFASTS_FONT_FUNCTIONS(X)     \
  X(FT_Init_FreeType)                   \
  X(FT_Done_FreeType)                   \
  X(FT_New_Memory_Face)                 \
  X(FT_Done_Face)                       \
  X(FT_Set_Pixel_Sizes)                 \
  X(FT_Load_Glyph)                      \
  X(hb_buffer_create)                   \
  X(hb_buffer_destroy)                  \
  X(hb_buffer_reset)                    \
  X(hb_buffer_add_utf8)                 \
  X(hb_buffer_guess_segment_properties) \
  X(hb_buffer_get_glyph_infos)          \
  X(hb_buffer_get_glyph_positions)      \
  X(hb_ft_font_create_referenced)       \
  X(hb_ft_font_set_load_flags)          \
  X(hb_font_destroy)                    \
  X(hb_shape)

namespace nuvo {

#define HOLDFASTS_FONT_POINTER(name) inline decltype(&::name) name = nullptr;
HOLDFASTS_FONT_FUNCTIONS(HOLDFASTS_FONT_POINTER)
#undef HOLDFASTS_FONT_POINTER

struct FontFunctions {
  // Opens FreeType and HarfBuzz and binds every function on the first call; later calls give the
  // first call's result. False, with what failed and what to do in `error`, when a library or a
  // function is missing.
  static bool Load(std::string* error = nullptr);
};

}  // namespace nuvo

#pragma once
// A font face (FreeType) with HarfBuzz shaping: text in, positioned glyphs out, at any pixel size.
// The built-in face is the CJK font shipped in the built-in resources ("Fonts/wqy-microhei.ttc"),
// falling back to the system's copy of the same font package.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

class Font {
 public:
  struct Metrics {
    float ascender = 0;    // from the baseline up to the top of a line
    float descender = 0;   // from the baseline down (positive)
    float lineHeight = 0;  // from one baseline to the next
  };
  struct Glyph {
    std::uint32_t index = 0;
    std::uint32_t cluster = 0;  // byte offset in the text of the first character it draws
    float advance = 0;
    float xOffset = 0;
    float yOffset = 0;
  };
  // A glyph's coverage bitmap, rows top to bottom; `left`/`top` from the pen position on the baseline.
  struct GlyphImage {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
  };

  // None with `error` when the file cannot be read or is not a font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& path, std::string* error = nullptr);
  // The built-in face, loaded once; null (one error line) when it cannot be found.
  static Font* Default();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& FamilyName() const { return family_; }
  Metrics MetricsAt(int pixelSize);
  // Shapes one line of UTF-8 text (invalid bytes become replacement characters).
  void Shape(std::string_view text, int pixelSize, std::vector<Glyph>& out);
  bool Render(std::uint32_t glyph, int pixelSize, GlyphImage& out);

 private:
  struct Sized;
  Font() = default;
  Sized& At(int pixelSize);

  std::vector<std::uint8_t> bytes_;
  std::string family_;
  void* library_ = nullptr;
  std::map<int, std::unique_ptr<Sized>> sizes_;
  void* buffer_ = nullptr;  // the shaping buffer, reused
};

}  // namespace nuvo

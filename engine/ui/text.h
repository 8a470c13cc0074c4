#pragma once
// A text label: its text laid out in its rectangle (wrapped at its width unless overflow is allowed),
// at a font size, aligned, in its colour, with the built-in CJK font.

#include <string>

#include "engine/ui/graphic.h"
#include "engine/core/math/text_anchor.h"

namespace nuvo {

class Text : public Graphic {
 public:
  Text() { SetColor(Color{0, 0, 0, 1}); }

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); ++revision_; }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
  // Wrap (the default): lines break at the rectangle's width; overflow: they run on.
  bool HorizontalWrap() const { return wrap_; }
  void SetHorizontalWrap(bool wrap) { wrap_ = wrap; }
  float LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
  // Grows on every text change: viewers compare it to notice changes cheaply.
  unsigned Revision() const { return revision_; }

  // The pixel size the text is drawn at on a target of `scale` pixels per canvas unit: its font size
  // scaled, and no less than its canvas's minTextPixels.
  int DrawnFontSize(float scale) const;

  // The width the text takes unbroken, and the height it takes broken at `width`, in canvas units.
  float PreferredWidth() const;
  float PreferredHeight(float width) const;

 protected:
  void PopulateMesh(UIMesh& mesh, const Rect& rect, float scale) override;
  void MainTexture(DrawState& state) const override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool wrap_ = true;
  float lineSpacing_ = 1;
  unsigned revision_ = 0;
};

}  // namespace nuvo

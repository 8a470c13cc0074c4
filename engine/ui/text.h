#pragma once
// A text label: its text, font size and colour.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/color.h"

namespace nuvo {

class Text : public Behaviour {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); ++revision_; }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color) { color_ = color; }
  // Grows on every text change: viewers compare it to notice changes cheaply.
  unsigned Revision() const { return revision_; }

 private:
  std::string text_;
  int fontSize_ = 14;
  Color color_{0, 0, 0, 1};
  unsigned revision_ = 0;
};

}  // namespace nuvo

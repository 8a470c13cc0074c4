#pragma once
// Where a paragraph may break between lines: the break opportunities of Unicode line breaking
// (UAX #14) as ICU's line BreakIterator finds them, with its current Unicode data. They keep words,
// numbers and addresses whole (an address breaks after its "/"), allow a break between two CJK
// characters, and never break before closing or after opening punctuation.

#include <cstddef>
#include <string_view>
#include <vector>

namespace nuvo {

class LineBreaks {
 public:
  // Byte offsets into `paragraph` (UTF-8 without line feeds) where a new line may start, ascending;
  // neither 0 nor the end is among them. Empty when ICU cannot break lines (one error line then).
  static std::vector<std::size_t> Opportunities(std::string_view paragraph);
};

}  // namespace nuvo

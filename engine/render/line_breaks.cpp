#include "engine/render/line_breaks.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/icu_functions.h"

namespace nuvo {
namespace {

// One line iterator of the root locale, made on first use (it opens ICU and loads its rules) and
// kept; the text is laid out on the main thread only.
UBreakIterator* Iterator() {
  static UBreakIterator* const iterator = [] {
    std::string why;
    if (!IcuFunctions::Load(&why)) {
      Log::Error("Text: ICU cannot break lines (" + why + "); long lines break only where they overflow");
      return static_cast<UBreakIterator*>(nullptr);
    }
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* made = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
      Log::Error(std::string("Text: ICU cannot break lines (") + u_errorName(status) +
                 "); long lines break only where they overflow");
      return static_cast<UBreakIterator*>(nullptr);
    }
    return made;
  }();
  return iterator;
}

}  // namespace

std::vector<std::size_t> LineBreaks::Opportunities(std::string_view paragraph) {
  std::vector<std::size_t> breaks;
  if (paragraph.empty()) return breaks;
  UBreakIterator* iterator = Iterator();
  if (iterator == nullptr) return breaks;
  UErrorCode status = U_ZERO_ERROR;
  // Over the UTF-8 bytes as they are: the iterator's positions are byte offsets.
  UText* text = utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
  ubrk_setUText(iterator, text, &status);
  if (U_SUCCESS(status)) {
    for (std::int32_t at = ubrk_next(iterator); at != UBRK_DONE; at = ubrk_next(iterator))
      if (at > 0 && static_cast<std::size_t>(at) < paragraph.size()) breaks.push_back(static_cast<std::size_t>(at));
  }
  // The iterator keeps a shallow copy pointing at the bytes; it reads them again only after the next
  // ubrk_setUText has replaced it.
  utext_close(text);
  return breaks;
}

}  // namespace nuvo

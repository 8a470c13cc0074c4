#include "engine/render/line_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

#include "engine/core/log.h"

namespace nuvo {
namespace {

// One line iterator, made on first use (it loads ICU's rules) and kept; the text is laid out on the
// main thread only.
icu::BreakIterator* Iterator() {
  static const std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
      Log::Error(std::string("Text: ICU cannot break lines (") + u_errorName(status) +
                 "); long lines break only where they overflow");
      made.reset();
    }
    return made;
  }();
  return iterator.get();
}

}  // namespace

std::vector<std::size_t> LineBreaks::Opportunities(std::string_view paragraph) {
  std::vector<std::size_t> breaks;
  icu::BreakIterator* iterator = Iterator();
  if (iterator == nullptr || paragraph.empty()) return breaks;
  UErrorCode status = U_ZERO_ERROR;
  // Over the UTF-8 bytes as they are: the iterator's positions are byte offsets.
  UText* text = utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
  iterator->setText(text, status);
  if (U_SUCCESS(status)) {
    for (std::int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
      if (at > 0 && static_cast<std::size_t>(at) < paragraph.size()) breaks.push_back(static_cast<std::size_t>(at));
  }
  // The iterator keeps a shallow copy pointing at the bytes; it reads them again only after the next
  // setText has replaced it.
  utext_close(text);
  return breaks;
}

}  // namespace nuvo
